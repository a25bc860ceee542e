#pragma once
// Ready-made Pictures of the toolkit, for building screens: each returns a new Picture whose
// drawer calls the matching function of art.h / cards.h.
#include <memory>
#include <string>

#include "assets/art/art.h"
#include "assets/art/cards.h"
#include "platform/display/clip.h"
#include "platform/display/picture.h"
#include "platform/display/text.h"

namespace tarvola::art {

std::shared_ptr<Picture> feltPicture(double w = 640, double h = 960);
std::shared_ptr<Picture> panelPicture(double w, double h, PanelStyle style, double radius = 18);
std::shared_ptr<Picture> buttonPicture(double w, double h, ButtonStyle style,
                                       std::string label = {});
std::shared_ptr<Picture> iconPicture(Icon icon, double size, bool centred = true);
std::shared_ptr<Picture> seatPlatePicture(double w, double h, bool highlighted);
// A card face or back, with its origin at the card's centre (cards rotate around the middle).
std::shared_ptr<Picture> cardPicture(const std::string& code);
std::shared_ptr<Picture> cardBackPicture();

// A card view clip with 41 frames: frame 1 the back, frame (suit base + digit) each face, with
// suit bases c 2, b 12, d 22, s 32 ("0c" is frame 2, "9s" is frame 41). Frames are drawn lazily.
std::shared_ptr<Clip> cardFacesClip(const std::string& name = "");
// The frame of a card code in cardFacesClip (1 for "" or an invalid code).
int cardFaceIndex(std::string_view code);

// A gradient button with a centred label, ready to tap: a Button with a picture frame and a
// TextField "txt" on top (its text can change). size and metrics as for text fields.
std::shared_ptr<Button> labelledButton(const TextMetrics& metrics, const std::string& name,
                                       double w, double h, ButtonStyle style,
                                       const std::string& label);

}  // namespace tarvola::art
