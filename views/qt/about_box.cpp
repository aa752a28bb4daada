/*
 * Builds a modal dialog once in its constructor and places it anew on each showing. The labels and
 * the button have the dialog as their parent, so Qt deletes them with it. The layout fixes the
 * dialog's size to what its contents need, and showEvent centres that size.
 */
#include "views/qt/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "views/qt/ansi_text.h"

namespace velomire {

namespace {

QLabel* Line(const QString& text, const char* name, QWidget* box) {
  auto* line = new QLabel(text, box);
  line->setObjectName(QString::fromLatin1(name));
  // Keeps QLabel from taking a text that looks like markup for rich text.
  line->setTextFormat(Qt::PlainText);
  line->setAlignment(Qt::AlignCenter);
  return line;
}

}  // namespace

AboutBox::AboutBox(const std::string& version, QWidget* parent) : QDialog(parent) {
  QLabel* title_line = Line(DecodeAnsi("Velomire v" + version), "title_line", this);
  QLabel* thanks_line =
      Line(QStringLiteral("\"Thanks for using Velomire! I hope you find it useful.\""),
           "thanks_line", this);
  auto* okay_button = new QPushButton(QStringLiteral("Okay!"), this);
  okay_button->setObjectName(QStringLiteral("okay_button"));
  setObjectName(QStringLiteral("about"));
  setWindowTitle(QStringLiteral("About Velomire"));
  setModal(true);

  QFont title_font = title_line->font();
  title_font.setBold(true);
  // A font of 10 points becomes one of 15.
  title_font.setPointSizeF(title_font.pointSizeF() * 1.5);
  title_line->setFont(title_font);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->setSpacing(12);
  layout->addWidget(title_line);
  layout->addWidget(thanks_line);
  layout->addWidget(okay_button, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(okay_button, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::showEvent(QShowEvent* event) {
  // Placed on every showing, before the window is mapped, so it never appears elsewhere first.
  if (const QScreen* shown_on = screen(); shown_on != nullptr) {
    // The available area leaves out task bars and the like. In one of 1920 x 1040 a box of 300 x
    // 120 goes to (810, 460).
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    shown_on->availableGeometry()));
  }
  QDialog::showEvent(event);
}

}  // namespace velomire
