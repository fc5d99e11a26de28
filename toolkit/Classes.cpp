// SPDX-License-Identifier: MIT
#include "Classes.h"

#include <algorithm>

namespace toolkit {

// Runs event handlers through one replaceable caller and keeps the tree of components, in which an
// owner lists what it owns and deletes it, newest first, when it goes.
std::function<void(const TNotifyEvent&, TObject*)> HandlerCaller;

void CallHandler(const TNotifyEvent& handler, TObject* sender)
{
    if (HandlerCaller)
        HandlerCaller(handler, sender);
    else if (handler)
        handler(sender);
}

TComponent::TComponent(TComponent* AOwner)
    : owner_(AOwner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_)
        std::erase(owner_->components_, this);
}

TComponent* TComponent::FindComponent(const String& name) const
{
    for (TComponent* c : components_)
        if (c->Name == name)
            return c;
    return nullptr;
}

void TComponent::DestroyComponents()
{
    // Each deleted component erases itself from this list in its destructor, which is what ends
    // the loop.
    while (!components_.empty())
        delete components_.back();
}

} // namespace toolkit
