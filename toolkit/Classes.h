// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace toolkit {

// Texts are UTF-8; comparisons on them are byte-wise.
using String = std::string;

// Byte-wise order of two texts, each byte read as unsigned; where one text
// begins the other, the shorter is the smaller. Negative, zero or positive.
inline int CompareStr(const String& a, const String& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

class Exception : public std::exception {
public:
    explicit Exception(String message)
        : Message(std::move(message))
    {
    }
    const char* what() const noexcept override { return Message.c_str(); }
    String Message;
};

class EOutOfResources : public Exception {
    using Exception::Exception;
};

class EVariantTypeCastError : public Exception {
    using Exception::Exception;
};

// A property reads through Get and writes through Set of the object that holds
// it, so rule code reads as plain assignments to the controls' properties:
// `Ball->Top = Ball->Top + StepY`.
template <class Owner, class T, auto Get, auto Set>
class Property {
public:
    explicit Property(Owner* owner)
        : owner_(owner)
    {
    }
    Property(const Property&) = delete;

    operator T() const { return (owner_->*Get)(); }
    T operator()() const { return (owner_->*Get)(); }

    Property& operator=(const T& value)
    {
        (owner_->*Set)(value);
        return *this;
    }
    Property& operator=(const Property& other) { return *this = other(); }
    Property& operator+=(const T& value) { return *this = (*this)() + value; }

    friend bool operator==(const Property& p, const T& value) { return p() == value; }
    // Two properties compare by value (without this, C++20 finds the one
    // above both ways round and calls the comparison ambiguous).
    friend bool operator==(const Property& a, const Property& b) { return a() == b(); }

private:
    Owner* owner_;
};

class TObject {
public:
    virtual ~TObject() = default;
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Binds a handler method to its object, as an event property expects.
template <class C>
TNotifyEvent Handler(C* object, void (C::*method)(TObject*))
{
    return [object, method](TObject* sender) { (object->*method)(sender); };
}

// Calls an event's handler, if it has one, as the application has set
// (HandlerCaller): the application shows in an error box what a handler
// raises, and brings its window up to date after it. Until it is set, the
// handler is called as it is. Every click and tick reaches its handler so.
void CallHandler(const TNotifyEvent& handler, TObject* sender);
extern std::function<void(const TNotifyEvent& handler, TObject* sender)> HandlerCaller;

// A component is destroyed by its owner, in reverse order of creation.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    String Name;
    TComponent* Owner() const { return owner_; }
    TComponent* FindComponent(const String& name) const;
    const std::vector<TComponent*>& Components() const { return components_; }

protected:
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

} // namespace toolkit
