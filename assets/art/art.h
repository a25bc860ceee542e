#pragma once
// The drawing toolkit of the app's look, on Cairo. Every function draws into the given context
// with its current transform, in a box whose top-left is (0, 0) unless it says otherwise, and
// leaves the context's state as it found it. Use them inside a PictureDrawer, or through the
// ready-made pictures of assets/art/pictures.h.
#include <cairo.h>

#include <string>
#include <string_view>

#include "platform/display/geometry.h"

namespace tarvola::art {

void setColor(cairo_t* cr, const Color& c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);

// The table: a green felt with a soft vignette and a faint weave.
void drawFelt(cairo_t* cr, double w, double h);

enum class PanelStyle {
  Dark,    // dark green-black body, gold rim: dialogs, lists, message box
  Cream,   // cream paper with a gold rim: forms, scoreboard
  Glass,   // translucent black: overlays, chat bubbles on the felt
};
// A rounded panel with a soft drop shadow. The shadow extends `shadow` units below and around
// the box, inside (0, 0, w, h): the body is inset by it.
void drawPanel(cairo_t* cr, double w, double h, PanelStyle style, double radius = 18,
               double shadow = 6);

enum class ButtonStyle { Gold, Green, Red, Blue, Grey };
// A glossy pill button: gradient body, highlight on the upper half, darker rim and a shadow.
// The label is drawn centred in Bebas Neue when not empty (buttons whose label changes should
// draw no label and carry a TextField instead).
void drawButton(cairo_t* cr, double w, double h, ButtonStyle style, std::string_view label = {},
                double fontSize = 0 /* 0: 55 % of the height */);

// Centred text with Cairo's font selection (family, bold), for labels baked into art.
void drawCenteredText(cairo_t* cr, std::string_view text, const char* family, double size,
                      bool bold, double cx, double cy, const Color& color);

// Seat name plate: dark rounded plate with a gold rim; highlighted (caller, partner) glows gold.
void drawSeatPlate(cairo_t* cr, double w, double h, bool highlighted);
// The turn ring's bar: a rounded bar filled to `fraction` (1 full .. 0 empty), green to red.
void drawTimerBar(cairo_t* cr, double w, double h, double fraction);

enum class Icon {
  Coin,          // gold coin with an embossed star
  Settings,      // gear
  Back,          // left arrow in a circle
  Chat,          // speech bubble
  Friends,       // two heads
  Trophy,        // ranking
  Stats,         // bar chart
  Target,        // objectives
  Rules,         // open book
  Wheel,         // prize wheel
  Star,          // decoration star
  Play,          // play button arrow
  Close,         // X in a circle
  Plus,          // add
  Arrow,         // downward pointing arrow (invites to play)
  Connection1, Connection2, Connection3, Connection4,  // good, fair, poor, offline
  Sound, Music, Vibration, Logout, Lamp,
};
// An icon in a size x size box.
void drawIcon(cairo_t* cr, Icon icon, double size);

// The app's logo: the name in Bebas Neue, gold with a dark outline, over a fan of three cards.
void drawLogo(cairo_t* cr, double w, double h);

}  // namespace tarvola::art
