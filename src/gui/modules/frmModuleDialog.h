// What the three module settings dialogs share: their fields, the changed-flag events, the Ctrl reveal,
// the progress window and a safe way of closing while the bus is being waited on.
#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/modules/TransferProcedure.h"
#include "core/modules/TransferView.h"
#include "gui/modules/SnapshotFiles.h"
#include "gui/toolkit/Controls.h"
#include "gui/toolkit/SafeDestruction.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vemro {

namespace ui {
class CtrlKeyWatcher;
}
class frmFortschritt;
class frmVergleich;

// Member i of txt_einstellung as designed, for the i-th entry of a dialog's field list: the container
// that holds it, its caption label (none where the label's name is empty) and its text box. The box's
// Tag is the dialog table's tag of member i.
struct FieldLayout {
    int container;  // index into the containers the dialog passes to addFields
    ui::ControlLayout label;
    int left, top;               // the text box's place in twips,
    int width = 855;             // its width (it is 285 high)
    std::string_view text = {};  // and its designed text
};

// The row of the snapshot buttons between the frames and OK/Abbrechen, in twips: the buttons' height
// and the room the row takes, by which OK and Abbrechen sit lower and the dialog is higher than designed.
inline constexpr int kSnapshotButtonHeight = 375;
inline constexpr int kSnapshotRowTwips = 480;

// A module settings dialog. It is loaded (Ctrl reveal, reading pass) before it is shown and destroys
// itself once closed, but never while one of its handlers is still running: every wait pumps events,
// so a click in the dialog can arrive in the middle of its own pass.
class frmModuleDialog : public QDialog, public TransferView {
    Q_OBJECT
public:
    ~frmModuleDialog() override;

    // Load, then show: the advanced-settings reveal (dialogs with an advanced section), the reading
    // pass, then the dialog on screen, application-modal or not. While this program holds the port (a
    // polling cycle), the dialog comes up at once with everything but "Abbrechen" disabled and reads
    // when the port is released.
    void openDialog(bool modal);

    // True from the moment the dialog closes until it is destroyed; it then takes no more requests.
    bool closing() const { return destruction_.requested(); }
    // True while a pass runs.
    bool busy() const { return procedure_.busy(); }
    // The close box and "Abbrechen": closes now, or when the running pass ends.
    void requestClose();

    // Where snapshots are saved and looked for; before openDialog.
    void setSnapshotFolders(SnapshotFolders folders) { folders_ = std::move(folders); }
    // "Sichern…", "Vergleichen…" and "Wiederherstellen…". Sichern and Wiederherstellen take input once
    // a reading pass has read at least one member; none of them starts while a pass runs.
    void saveSnapshot();
    void compareSnapshots();
    void restoreSnapshot();
    // The same, past their file dialogs: the snapshot saved at `path`; the comparison window of what was
    // read with one snapshot or of two snapshots (nullptr after a refusal); the snapshot at `path` loaded
    // into the fields. Each shows its own refusal or failure.
    bool saveSnapshotTo(const QString& path);
    frmVergleich* compareWith(const QStringList& paths);
    void restoreFrom(const QString& path);
    // The members a restore loaded from its snapshot and marked, in order.
    const std::vector<int>& restoredFields() const { return restored_; }

    // Member `index` of txt_einstellung; nullptr for an index the dialog does not have.
    QLineEdit* field(int index) const;
    bool changed(int index) const { return procedure_.changed(index); }

    std::string fieldText(int index) const override;
    void setFieldText(int index, const std::string& text) override;
    std::string startStopTag() const override;
    void openProgress() override;
    void showProgress(float value) override;
    void closeProgress() override;
    MessageAnswer showMessage(const std::string& text, MessageIcon icon, MessageButtons buttons) override;
    void portReleased() override;

protected:
    // Which event of txt_einstellung marks a field changed.
    enum class ChangeEvent { KeyDown, Change };

    // `ctrlKeys` is the key-state source of the Ctrl test, nullptr for a dialog without advanced section.
    frmModuleDialog(const DialogTable& table, ChangeEvent changeEvent, const Settings& settings, SharedPort& port,
                    Pump& pump, ui::CtrlKeyWatcher* ctrlKeys, QWidget* parent);

    // Caption, client size and place on the screen, in twips.
    void setDesign(std::string_view caption, int clientWidth, int clientHeight, int left, int top);
    // A control placed in `in` (the dialog or one of its frames); its designed place is kept for the
    // collapsed layout.
    template <typename Control>
    Control* add(QWidget* in, const ui::ControlLayout& layout) {
        auto* c = ui::control<Control>(in, layout);
        designed_.insert(c->objectName(), {c, QRect(layout.left, layout.top, layout.width, layout.height)});
        return c;
    }
    // The members of txt_einstellung, in order, each after its label: objectName "txt_einstellung_<index>",
    // properties "Index" and "Tag". `fields` has one entry for each tag of the dialog's table.
    std::vector<QLineEdit*> addFields(std::span<const FieldLayout> fields, std::span<QWidget* const> containers);
    // cmd_sichern, cmd_vergleichen and cmd_wiederherstellen in a row at `top` (twips), for the keyboard
    // order; the dialog's designed OK and Abbrechen sit kSnapshotRowTwips lower.
    std::array<QPushButton*, 3> addSnapshotButtons(int top);
    // cmd_ok sends, cmd_abbrechen closes.
    void connectOkAndCancel(QPushButton* ok, QPushButton* cancel);
    // opt_start and opt_stop, whose Tag startStopTag gives when chosen (dialogs with a module frame).
    void setStartStopOptions(QRadioButton* start, QRadioButton* stop);
    // The keyboard order; focus starts in the first control.
    void setKeyboardOrder(std::initializer_list<QWidget*> order);

    // Change of member `index` (controller and storage dialogs).
    virtual void onFieldChange(int index);
    // A restore has loaded its members into the fields and flagged them.
    virtual void onRestored() {}
    // Runs an entry point of the transfer procedure as a handler of this dialog and closes the dialog
    // when the procedure says so. A refused entry (a pass already running) does nothing.
    void runPass(AfterPass (TransferProcedure::*entry)());

    TransferProcedure& procedure() { return procedure_; }

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addField(QWidget* in, int index, const FieldLayout& layout);
    void collapseAdvanced();
    // The reading pass of a load that waited for the port.
    void readAfterWaiting();
    // Everything but cmd_abbrechen takes input only once the fields have been read.
    void setReadable(bool read);
    void closeDialog();
    // Sichern and Wiederherstellen take input only when something was read.
    void updateSnapshotButtons();
    // What was read, as a snapshot of now.
    ParameterSnapshot readSnapshot() const;
    // The snapshot at `path`, or none after its refusal was shown; a newer version's ignored entries
    // are collected in `notes` (or shown when `notes` is null).
    std::optional<ParameterSnapshot> loadChecked(const QString& path, QStringList* notes);
    void showText(const std::string& text, MessageIcon icon);

    const DialogTable& table_;
    const Settings& settings_;
    TransferProcedure procedure_;
    ui::CtrlKeyWatcher* ctrlKeys_;
    ChangeEvent changeEvent_;
    std::vector<QLineEdit*> fields_;
    // A control that add() made, and its designed place in twips.
    struct Designed {
        QWidget* control;
        QRect twips;
    };
    QHash<QString, Designed> designed_;  // by objectName, for the collapsed layout
    QPushButton* cancel_ = nullptr;
    std::array<QRadioButton*, 2> startStop_{};
    std::vector<QString> captions_;  // each member's label caption, for the comparison
    SnapshotFolders folders_;
    bool advancedShown_ = true;
    LocalDateTime readTime_;
    std::vector<int> restored_;
    QRect clientTwips_;  // left, top on the screen; client width and height
    QWidget* firstFocus_ = nullptr;
    std::optional<Qt::FocusPolicy> cancelFocus_;  // cmd_abbrechen's, while the load waits
    std::unique_ptr<frmFortschritt> progress_;
    ui::SafeDestruction destruction_{*this};
};

// The one instance of a module settings dialog that the main window keeps.
class ModuleDialogSlot {
public:
    // A request while the dialog is open brings it to the front (a modeless dialog stays modeless when
    // asked for modally: a window on screen cannot become modal as well). Otherwise `create` makes a new
    // dialog, which is loaded and shown.
    void request(bool modal, const std::function<frmModuleDialog*()>& create);
    // The open dialog, or nullptr.
    frmModuleDialog* current() const;

private:
    QPointer<frmModuleDialog> dialog_;
};

}  // namespace vemro
