// What the conversion asks of the 16-colour packer for the two full-screen formats, whose viewer
// carries the picture packed: whether a picture packs into its program (`hires16_packs`), and
// simplifying one that doesn't (`simplify_to_pack`). The packer component defines them.
#pragma once

#include "core/pack16/fullscreen.hpp"
#include "core/pack16/layout.hpp"
#include "core/pack16/simplify.hpp"
