#pragma once
// The login and registration screens. Their account logic (checks, the user record) is the
// accounts subsystem's, reached through App::accounts().
#include "app/screen_view.h"

namespace tarvola {

class LoginScreen final : public ScreenView {
 public:
  explicit LoginScreen(App& app);
  void build() override;
  void setUp() override;
};

class RegistrationScreen final : public ScreenView {
 public:
  explicit RegistrationScreen(App& app);
  void build() override;
  void setUp() override;
};

// The character restriction of the user-name fields: lower-case letters, digits and the space.
inline constexpr const char* kRestrizioneUtente = "a-z 0-9";

}  // namespace tarvola
