#pragma once
// The art of the progress screens: the prize wheel with its sectors, rays, pointer and sector
// lights, the ranking medals and the objectives' level badges. Each returns a new Picture.
#include <memory>

#include "platform/display/picture.h"

namespace tarvola::progress_art {

// The wheel (origin at its centre): eight sectors, sector k centred 45 x k degrees clockwise from
// the top, each with its prize.
std::shared_ptr<Picture> wheelPicture(double radius);
// The rays behind the wheel (origin at the centre).
std::shared_ptr<Picture> raysPicture(double radius);
// The pointer above the wheel, its tip at the bottom middle of the box.
std::shared_ptr<Picture> pointerPicture(double w, double h);
// The light of one sector (origin at the wheel's centre, the glow over sector k).
std::shared_ptr<Picture> sectorLightPicture(double radius, int sector);
// A medal: 1 gold, 2 silver, 3 bronze (size x size, origin at the centre).
std::shared_ptr<Picture> medalPicture(int place, double size);
// A level badge 1..4 (bronze, silver, gold, diamond), origin at the centre; 0 an empty ring.
std::shared_ptr<Picture> levelPicture(int level, double size);
// A flat rounded bar of the level's colour (1..4; 0 grey), origin top-left.
std::shared_ptr<Picture> levelBarPicture(int level, double w, double h);

}  // namespace tarvola::progress_art
