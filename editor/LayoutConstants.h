/*
 * Fixed pixel sizes and gaps of the editor layout, the default window size derived from them, and
 * the limits a resize must stay within.
 */
#pragma once

// Layout constants of the editor; the processor keeps the window size in them.
constexpr int kSliderThickness = 24;
constexpr int kLayoutBase = 150;
constexpr int kValueBoxWidth = 66;
constexpr int kValueBoxHeight = 24;
constexpr int kMenuButtonWidth = 66;
constexpr int kMenuButtonHeight = 36;
constexpr int kLayoutRefWidth = kLayoutBase + 172;
constexpr int kPadLeft = kValueBoxWidth + 20;
constexpr int kPadTop = 44;
constexpr int kPadBottomMargin = 25;
constexpr int kControlGap = 8;
constexpr int kLinkSwitchWidth = 66;
constexpr int kLinkSwitchHeight = 24;
constexpr int kResizeCornerSize = 16;
// kLayoutRefWidth is 322, so 2 × 322 × 0.9 = 579.6; adding 0.5 and truncating gives 580.
constexpr int kDefaultEditorWidth = static_cast<int>(2.0f * kLayoutRefWidth * 0.9f + 0.5f);
// The same 580.1, less 148, plus 16, 24 and the menu button's 36, is 508.1, which truncates to
// 508.
constexpr int kDefaultEditorHeight =
    static_cast<int>(2.0f * kLayoutRefWidth * 0.9f + 0.5f - 148.0f + 16.0f + 24.0f + static_cast<float>(kMenuButtonHeight));

struct EditorSizeLimits
{
    int minWidth;
    int maxWidth;
    int minHeight;
    int maxHeight;
};
constexpr EditorSizeLimits kEditorSizeLimits = {464, 1024, 250, 768};

static_assert(kDefaultEditorWidth == 580 && kDefaultEditorHeight == 508, "default editor size");
