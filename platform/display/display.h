#pragma once
// The display framework in one include: scene graph, clips and buttons, pictures, text fields,
// the stage and its back-ends, tweens and the kinetic scroller. docs/display.md is the guide.
//
// One App owns one of each: a DisplayBackend (headless in tests, SDL in the real app), a Stage
// built with the back-end's text metrics, and a TweenEngine on the App's EventLoop. Nothing here
// is global; several Apps run side by side in one process.
#include "platform/display/backend.h"
#include "platform/display/clip.h"
#include "platform/display/geometry.h"
#include "platform/display/object.h"
#include "platform/display/picture.h"
#include "platform/display/stage.h"
#include "platform/display/text.h"
#include "platform/display/scroller.h"
#include "platform/display/tween.h"
