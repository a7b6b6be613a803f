#pragma once

#include "pages/PageFactory.h"

namespace pevo {

class TfdmPevo;
class UserInteraction;

// What a page needs of the window that shows it; the main window implements it. Pages never see
// the window's menus or actions.
class PageHost {
public:
    virtual ~PageHost() = default;
    // Null when the data folder cannot be used.
    virtual TfdmPevo* dataModule() const = 0;
    virtual UserInteraction& ui() const = 0;
    // Where pages register their makers.
    virtual PageFactory& pageFactory() = 0;
    // A new assessment was keyed: Close on, repair off.
    virtual void enableCloseCommands() = 0;
    virtual void EnablePrint(bool on) = 0;
    // The state of "Adjust Per Count to Recommended".
    virtual bool adjustPerCountDown() const = 0;
};

} // namespace pevo
