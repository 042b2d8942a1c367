// The logic of one dialog, as the dialog layer drives it: the layer attaches the window, keeps
// the layout, and forwards initialisation and commands.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/layout.h"

namespace quil::ui {

class DialogHandler {
 public:
  virtual ~DialogHandler() = default;

  // WM_INITDIALOG: the message's result; 0 when the handler has set the focus itself.
  virtual INT_PTR onInit() = 0;
  // WM_COMMAND with the control id (the low 16 bits of wParam, signed).
  virtual void onCommand(int id) = 0;

  // Set by the layer when the window is attached.
  HWND window = nullptr;
  // Set by `fitAndCenter`; the layer places the root on every resize and keeps the window at
  // least as large as the root's preferred size.
  LayoutNodePtr layoutRoot;
  std::uint32_t windowStyle = 0;
};

}  // namespace quil::ui
