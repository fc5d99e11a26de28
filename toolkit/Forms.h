// SPDX-License-Identifier: MIT
#pragma once

#include "Controls.h"

#include <exception>
#include <functional>
#include <vector>

namespace toolkit {

// A top-level window. Its client area is the surface its controls lie on.
class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    String GetCaption() const;
    void SetCaption(const String& caption);
    Property<TForm, String, &TForm::GetCaption, &TForm::SetCaption> Caption {this};

    int GetClientWidth() const { return width_; }
    int GetClientHeight() const { return height_; }
    void SetClientWidth(const int& value);
    void SetClientHeight(const int& value);
    Property<TForm, int, &TForm::GetClientWidth, &TForm::SetClientWidth> ClientWidth {this};
    Property<TForm, int, &TForm::GetClientHeight, &TForm::SetClientHeight> ClientHeight {this};

    // The canvas of the paint under way; null outside OnPaint.
    TCanvas* Canvas = nullptr;
    TNotifyEvent OnPaint;
    // Given what OnPaint raised, to be shown from the event loop: a modal
    // box may not run inside a paint. The application sets it.
    static std::function<void(const std::exception&)> PaintFailed;

    void Show();
    // A window manager may give the window another size than the form's
    // fixed one (a tiling layout, a full screen it keeps): the layout then
    // stands centred on the form's plain background. In a window smaller
    // than the layout its top-left part stays in view.
    void CentreLayout();

    TWinControl* ActiveControl() const;
    void SetActiveControl(TWinControl* control);
    // The focus moves to the previous or next control inside the parent of current.
    void SelectNext(TWinControl* current, bool forward) override;
    // Presses the shown button whose mnemonic is letter; false when there is none.
    bool PressMnemonic(char letter);
    // Links the tab chain of every windowed control, after the controls are built.
    void UpdateTabOrder();

protected:
    void PaintOwn(QPainter& painter, const QRect& area) override;

public:
    // Called after every event handler, to bring what assistive tools read up
    // to date.
    virtual void EventHandled() { }
    // After every event handler: the messages it showed are announced to
    // assistive tools, then EventHandled.
    void AfterEvent();
    void QueueAnnouncement(TLabel* label) override;
    void QueueAnnouncement(const String& text) override;
    // Gives every drawn control its stand-in for assistive tools, and, where
    // Qt has no announcements of its own (before 6.8), the window the object
    // that announces messages.
    void CreateStandIns();
    QWidget* Announcer() const { return announcer_; }

private:
    String caption_;
    QWidget* announcer_ = nullptr;
    // what the event's handler showed (a label) or told (text), in order
    struct Told {
        TLabel* label;
        String text;
    };
    std::vector<Told> announced_;
};

} // namespace toolkit
