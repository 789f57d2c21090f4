// The GUI toolkit adapter, in one include: what the screens draw with.
//
//   window_shell.hpp  the native window, its loop, Application and AppCreator
//   context.hpp       Ui: input, interaction, animations, focus, memory,
//                     tooltips, pointer shapes, repaints, window commands
//   area.hpp          Area: a region to lay out, paint and interact in
//   painter.hpp       Painter: shapes, shadows, gradients, meshes, pictures, text
//   text_layout.hpp   sections, wrapping, row limits with the ellipsis
//   fonts.hpp         the families "display", "cond", "strong", "icons" and the
//                     proportional one, baked per size on first use
//   icons.hpp         the icons the launcher draws, by name, and their list
//   upper_case.hpp    full Unicode upper-casing for labels
//   widgets.hpp       text edit, checkbox, wrapped label
//   scroll_area.hpp   vertical scroll area with the floating bar and edge fade
//   modal.hpp         modal dialog with its backdrop
//   textures.hpp      textures by name, uploaded and released
//   capture.hpp       the painted frame read back from the offscreen target
//
// Colours are premultiplied (Color); sizes are points; ids are 64-bit
// hashes (ids.hpp) that stay the same from frame to frame.
#pragma once

#include "launcher/gui/toolkit/area.hpp"
#include "launcher/gui/toolkit/capture.hpp"
#include "launcher/gui/toolkit/color.hpp"
#include "launcher/gui/toolkit/context.hpp"
#include "launcher/gui/toolkit/fonts.hpp"
#include "launcher/gui/toolkit/geometry.hpp"
#include "launcher/gui/toolkit/icons.hpp"
#include "launcher/gui/toolkit/ids.hpp"
#include "launcher/gui/toolkit/layers.hpp"
#include "launcher/gui/toolkit/modal.hpp"
#include "launcher/gui/toolkit/painter.hpp"
#include "launcher/gui/toolkit/scroll_area.hpp"
#include "launcher/gui/toolkit/text_layout.hpp"
#include "launcher/gui/toolkit/textures.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "launcher/gui/toolkit/widgets.hpp"
#include "launcher/gui/toolkit/window_control.hpp"
#include "launcher/gui/toolkit/window_shell.hpp"
