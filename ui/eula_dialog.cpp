#include "ui/eula_dialog.h"

#include <windows.h>
// EM_SETTEXTMODE and TM_RICHTEXT; it needs the types of windows.h.
#include <richedit.h>

#include <memory>
#include <utility>

#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "ui/dialog_template.h"
#include "ui/layout.h"
#include "ui/modal_dialog.h"
#include "ui/window_icon.h"
#include "win/system_error.h"
#include "win/system_library.h"

namespace quil::ui {
namespace {

constexpr std::u16string_view kTag = u"eula";
// 0x90CD00C8.
constexpr std::uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                       WS_THICKFRAME | WS_MAXIMIZEBOX | DS_MODALFRAME | DS_SETFONT |
                                       DS_FIXEDSYS;
constexpr std::uint32_t kTopmost = WS_EX_TOPMOST;
// 0x00A10804.
constexpr std::uint32_t kLicenceTextStyle =
    WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_MULTILINE;
// One icon resource serves both the small and the large window icon.
constexpr std::uint16_t kIconResource = 10000;

class EulaDialogHandler : public DialogHandler {
 public:
  explicit EulaDialogHandler(payload::settings::EulaDialog dialog) : dialog_(std::move(dialog)) {}

  INT_PTR onInit() override {
    // The text mode can be changed only while the control is empty, so this must come before the
    // licence text is set.
    sendItemMessage(*this, kEulaTextId, EM_SETTEXTMODE, TM_RICHTEXT, 0);
    setItemText(*this, kEulaTextId, dialog_.licenceText);
    setIcons();
    // `layout` looks the controls up by id, so it can run only now that the window and its
    // controls exist.
    fitAndCenter(*this, kEulaTextId, kDialogStyle, layout());
    return 0;
  }

  // The reject button sends 15 and Escape sends 2, yet both end with result 2. Other ids, such as
  // those of the text control, leave the dialog open.
  void onCommand(int id) override {
    if (id == kEulaAcceptId) {
      endDialog(*this, kEulaAccepted);
    } else if (id == kEulaRejectId || id == IDCANCEL) {
      endDialog(*this, kEulaRejected);
    }
  }

 private:
  // The window works without its icons: a failure is only reported.
  void setIcons() {
    HINSTANCE program = ::GetModuleHandleW(nullptr);
    try {
      HICON small = loadIcon(program, kIconResource, false);
      ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
      HICON large = loadIcon(program, kIconResource, true);
      ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    } catch (const IoError& e) {
      log(e, msg::licenceDialogIconNotSet, kLogWarning, kTag);
    } catch (const WindowsError& e) {
      log(e, msg::licenceDialogIconNotSet, kLogWarning, kTag);
    }
  }

  // The description at the top left, the licence text taking all spare room, the buttons at
  // the bottom right.
  LayoutNodePtr layout() {
    // Sizes are given in dialog units and converted to pixels for this window; `stretch` applies
    // to both directions.
    auto control = [this](int id, std::int32_t w, std::int32_t h, bool stretch) {
      SizeSpec size = sizeDlu(*this, w, h);
      size.stretchX = size.stretchY = stretch;
      return std::make_shared<ControlNode>(window, id, size);
    };
    auto buttons = std::make_shared<RowLayout>();
    // This empty spacer takes the row's spare width and so pushes the buttons right. It also makes
    // the whole row stretch horizontally; otherwise the column would keep the row at its preferred
    // width, at the left.
    buttons->add(std::make_shared<SpacerNode>(0, true));
    buttons->add(control(kEulaRejectId, dialog_.rejectWidth, 14, false));
    buttons->add(std::make_shared<SpacerNode>(widthDlu(*this, 5), false));
    buttons->add(control(kEulaAcceptId, dialog_.acceptWidth, 14, false));
    // The heights add up to 20 + 150 + 14 + 14 = 198 dialog units, or 214 with the margins. Only
    // the licence text grows when the window gets taller.
    auto column = std::make_shared<ColumnLayout>();
    column->add(control(kEulaDescriptionId, 300, 20, false));
    column->add(control(kEulaTextId, 300, 150, true));
    column->add(std::make_shared<SpacerNode>(heightDlu(*this, 14), false));
    column->add(buttons);
    return std::make_shared<MarginLayout>(column, widthDlu(*this, 8), heightDlu(*this, 8));
  }

  payload::settings::EulaDialog dialog_;
};

}  // namespace

bool runEulaDialog(const payload::settings::EulaDialog& dialog) {
  // The text control's window classes; without them the dialog cannot be made.
  if (!win::loadSystemLibrary(u"Riched20.dll")) win::throwLastIoError();
  DialogTemplate dialogTemplate(dialog.title, kDialogStyle);
  dialogTemplate.extendedStyle = kTopmost;
  dialogTemplate.add(richEdit(kEulaTextId, kLicenceTextStyle));
  dialogTemplate.add(textLabel(kEulaDescriptionId, dialog.description));
  dialogTemplate.add(pushButton(kEulaRejectId, dialog.rejectLabel));
  dialogTemplate.add(defaultPushButton(kEulaAcceptId, dialog.acceptLabel));
  INT_PTR result =
      runModal(std::make_shared<EulaDialogHandler>(dialog), dialogTemplate.build(), nullptr);
  log(msg::licenceDialogResult + decimalText(static_cast<std::int64_t>(result)), kLogInfo, kTag);
  return result == kEulaAccepted;
}

}  // namespace quil::ui
