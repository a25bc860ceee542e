#pragma once
// The social subsystem's widgets, drawn in the app's look: the friend row `elAmico` and the
// request row `elRichiesta`, the overlays that sit above every screen (the invitation dialog
// `_invitoRicevuto`, the request-to-play dialog `_chiediRicevuto`, the add-friend form `addAmico`
// and the requests form `formRichieste`), the table's chat button and its panel `_msg`. What the
// controls do is the social subsystem's (social/).
#include <memory>
#include <string>

#include "platform/display/display.h"
#include "ui/list_host.h"

namespace tarvola {

inline constexpr double kFriendRowW = 580, kFriendRowH = 84;

// A friend row: background `sfn`, lamp `ledIsOnline` (1 offline, 2 main menu, 3 room, 4 table),
// `txtUtente`, ask `cmdChiedi`, invite `invitaAmico` (1 idle, 2 sent, 3 in the room, 4 refused),
// delete `cmdElimina`.
std::shared_ptr<DisplayObject> makeFriendRow(const TextMetrics& metrics, const std::string& nome);
// A request row: `txtUtente`, `cmdAccetta`, `cmdRifiuta`.
std::shared_ptr<DisplayObject> makeRequestRow(const TextMetrics& metrics, const std::string& nome);
// The badge `txtRichieste` (its number in `txt`) on a requests button.
void addRequestsBadge(DisplayObject& button, const TextMetrics& metrics, double x, double y);
// The four overlays, added at the bottom of the overlay layer, hidden.
void addSocialOverlays(DisplayObject& overlay, const TextMetrics& metrics, TweenEngine& tweens, Stage& stage,
                       const LayoutOffsets& layout);
// The table's chat button `pulsanteChat/cmdMsg` and the panel `_msg` with its pages `pagEmo`
// (emo1..emo18), `pagFrasi` (txt1..txt6, tabs cmdTxt1..cmdTxt6) and `pagTesto` (`txt`,
// `cmdInvia`), and on every page cmdChiudi, cmdEmo, cmdTxt, cmdMsg.
// topShift: how far the top edge moves on this device (the corner controls follow it).
void addTableChat(DisplayObject& root, const TextMetrics& metrics, double topShift, double offSetY);

}  // namespace tarvola
