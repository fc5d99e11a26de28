// SPDX-License-Identifier: MIT
#pragma once

#include "Classes.h"

#include <exception>
#include <memory>

class QApplication;
class QFont;
class QObject;

namespace toolkit {

class TForm;

class TApplication : public TComponent {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Names the program to the desktop (its desktop entry, hence the Wayland
    // app id) and gives every window the program's icon, once the main
    // window has first been drawn.
    void SetDesktopId(const String& id);
    // False when Qt could not start (there is no display): no form is made
    // then, and Run returns the failure.
    bool Started() const;
    template <class F>
    void CreateForm(F*& reference)
    {
        if (!Started())
            return;
        const FormFont building;
        reference = new F(this);
        if (!mainForm_)
            mainForm_ = reference;
    }
    // Shows the main form and runs the event loop until the program ends;
    // returns the program's exit status: 0 when its window was closed or it
    // was asked to end, non-zero when the display connection failed or Qt
    // could not start.
    int Run();

    // The executable's name without folder and extension, all but its first
    // character in lower case.
    String Title;
    static String TitleFromPath(const String& path);

    // Every event reaches its handler through here: what it raises, a
    // toolkit exception or any other standard one (a failed allocation, say),
    // is shown in an error box and the program goes on; none crosses Qt.
    void Dispatch(const TNotifyEvent& handler, TObject* sender);
    // Shows the error box later, from the event loop (used where a modal loop
    // may not run, as inside a paint).
    void QueueException(const std::exception& e);
    void ShowException(const std::exception& e);
    static String ErrorText(const String& message);

    // More boxes than this would only be a pile nobody can answer; past it a
    // failure is not shown.
    static constexpr int MaxErrorBoxes = 16;
    int OpenErrorBoxes() const { return openErrorBoxes_; }

private:
    // While a form is built the application's font is the controls' own
    // dialog font: every control names its font, but a text box lays out an
    // empty page in the application's font as it is made, which would load a
    // face nothing draws with. The desktop's font comes back once the form
    // is built, for menus and message boxes.
    class FormFont {
    public:
        FormFont();
        ~FormFont();
        FormFont(const FormFont&) = delete;
        FormFont& operator=(const FormFont&) = delete;

    private:
        std::unique_ptr<QFont> desktop_;
    };

    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<QObject> keyRouter_;
    std::unique_ptr<QObject> signalWatch_;
    TForm* mainForm_ = nullptr;
    bool iconWanted_ = false;
    int openErrorBoxes_ = 0;
};

extern TApplication* Application;

} // namespace toolkit
