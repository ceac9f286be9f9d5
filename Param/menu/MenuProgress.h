#pragma once

// A progress pop-up handed out by MenuDialogs::Progress; it ends with the
// object.
class MenuProgress {
public:
    virtual ~MenuProgress() = default;
    virtual void Show() = 0;
    virtual bool IsVisible() const = 0;
    // 0 to 100; lets queued events run while shown.
    virtual void SetValue(int value) = 0;
};
