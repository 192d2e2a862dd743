#pragma once

#include "maps/map.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace corvane {

class IAppServices;

// The rules of the bookmark dialog over its copy of the list; Selected is the list's current row.
class TMapBookmarkModel {
public:
    void Setup(const TArrayOfMapBookmark& ABookmarks, bool AForAdd);

    bool ForAdd = false;
    TArrayOfMapBookmark Bookmarks;
    int Selected = -1;

    bool HasSelection() const { return Selected >= 0 && Selected < int(Bookmarks.size()); }
    void SetName(const QString& Name);
    void SetKeepCenter(bool Value);
    // Keeping the scale and keeping the range exclude each other.
    void SetKeepScale(bool Value);
    void SetKeepRange(bool Value);
    // At most one bookmark opens with the map.
    void SetDefaultForOpen(bool Value);
    void Delete();
    // Up exchanges the selected bookmark with the one above, down with the one below.
    void Swap(bool Up);
    // False when a new bookmark has no name.
    bool CanAccept() const;
};

class TMapBookmarkDialog : public QDialog {
    Q_OBJECT

public:
    explicit TMapBookmarkDialog(IAppServices* services = nullptr, QWidget* parent = nullptr);

    void Setup(const TArrayOfMapBookmark& ABookmarks, bool AForAdd);
    const TArrayOfMapBookmark& Bookmarks() const { return fModel.Bookmarks; }
    TMapBookmarkModel& Model() { return fModel; }
    void UpdateControls();
    void SetServices(IAppServices* services) { fServices = services; }

    QListWidget* List;
    QToolButton* SwapUpButton;
    QToolButton* SwapDownButton;
    QToolButton* DeleteButton;
    QWidget* EditPanel;
    QLineEdit* NameEdit;
    QCheckBox* KeepCenterCheck;
    QCheckBox* KeepScaleCheck;
    QCheckBox* KeepRangeCheck;
    QCheckBox* DefaultCheck;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();
    void ListClick();

    IAppServices* fServices;
    TMapBookmarkModel fModel;
    bool HoldControls = false;
};

// The one dialog of the program, made on first use.
TMapBookmarkDialog& MapBookmarkDialog();

} // namespace corvane
