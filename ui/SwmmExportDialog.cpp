/*
 * Modal dialog that collects five texts for the SWMM export: return period, duration, time step,
 * peak coefficient and overland length. The boxes are prefilled from a static copy that lasts for
 * the program's run. On OK the texts are stored in that copy first and then parsed by
 * swmm::ReadExportBoxes into m_settings. A non-empty error is shown and the dialog stays open.
 * ask() copies the settings out only when the dialog was accepted.
 */
#include "SwmmExportDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace pluvenor;

TFormSwmmExport::TFormSwmmExport(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FormSwmmExport"_s);
    setWindowTitle(u"导出SWMM"_s);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(u"按芝加哥雨型生成设计暴雨，与管线一起写成 EPA SWMM 5 输入文件（.inp）。"_s, this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    // A reference to the static copy, so the boxes start with the texts last entered; on the first
    // opening they start with a default-constructed ExportBoxTexts.
    const swmm::ExportBoxTexts &texts = lastTexts();
    // The lambda captures form by reference and is used only inside this constructor.
    auto edit = [&](const QString &name, const QString &label, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(name);
        form->addRow(label, e);
        return e;
    };
    Edit_P = edit(u"Edit_P"_s, u"重现期P（年）"_s, texts.P);
    // Empty: the P the line was designed for.
    Edit_P->setPlaceholderText(u"空白取管线的P"_s);
    Edit_P->setToolTip(u"空白时取管线的重现期，即各管段P的最大值"_s);
    Edit_Duration = edit(u"Edit_Duration"_s, u"降雨历时T（min）"_s, texts.duration);
    Edit_Step = edit(u"Edit_Step"_s, u"时间步长Δt（min）"_s, texts.step);
    Edit_Peak = edit(u"Edit_Peak"_s, u"雨峰系数r"_s, texts.peak);
    Edit_Overland = edit(u"Edit_Overland"_s, u"地面漫流长度（m）"_s, texts.overland);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormSwmmExport::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFormSwmmExport::reject);
    layout->addWidget(buttons);
}

swmm::ExportBoxTexts &TFormSwmmExport::lastTexts()
{
    static swmm::ExportBoxTexts texts;
    return texts;
}

void TFormSwmmExport::accept()
{
    // Aggregate initialisation is positional, so this order must match the member order of
    // ExportBoxTexts.
    const swmm::ExportBoxTexts texts{Edit_P->text(), Edit_Duration->text(), Edit_Step->text(), Edit_Peak->text(),
                                     Edit_Overland->text()};
    // The texts are stored before validation, so rejected texts also reappear next time; Cancel
    // does not store them.
    lastTexts() = texts;
    const QString error = swmm::ReadExportBoxes(texts, m_settings);
    if (!error.isEmpty()) {
        QMessageBox::critical(this, u"错误"_s, error);
        return;
    }
    QDialog::accept();
}

bool TFormSwmmExport::ask(QWidget *parent, swmm::ExportSettings &settings)
{
    TFormSwmmExport dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // When the dialog is cancelled, the caller's settings are left untouched.
    settings = dialog.m_settings;
    return true;
}
