#pragma once
// The screens of the app, one class each; makeScreen() builds the one of a screen number.
#include <memory>

#include "app/screen_view.h"

namespace tarvola {

std::unique_ptr<ScreenView> makeScreen(App& app, int number);

// The login screen's logo art and the form sheet, shared by the login and registration screens.
std::shared_ptr<Picture> logoPicture(double w, double h);
DisplayObject* addFormSheet(DisplayObject& parent, double x, double y, double w, double h);

}  // namespace tarvola
