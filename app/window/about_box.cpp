/*
 * Lays out a modal dialog of two text lines over one button, sized by its layout. Each showing
 * places it afresh from that size, and the button ends the dialog's exec().
 */
#include "app/window/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "app/window/ansi_text.h"

namespace velomire {

AboutBox::AboutBox(const std::string& version, QWidget* parent)
    : QDialog(parent),
      title_line_(new QLabel(DecodeAnsi("Velomire v" + version), this)),
      thanks_line_(new QLabel(
          QStringLiteral("\"Thanks for using Velomire! I hope you find it useful.\""), this)),
      okay_button_(new QPushButton(QStringLiteral("Okay!"), this)) {
  setObjectName(QStringLiteral("about"));
  setWindowTitle(QStringLiteral("About Velomire"));
  setModal(true);

  QFont title_font = title_line_->font();
  title_font.setBold(true);
  // Half as large again as the label's own font: 9 points become 13.5.
  title_font.setPointSizeF(title_font.pointSizeF() * 1.5);
  title_line_->setFont(title_font);
  title_line_->setTextFormat(Qt::PlainText);
  thanks_line_->setTextFormat(Qt::PlainText);
  title_line_->setAlignment(Qt::AlignCenter);
  thanks_line_->setAlignment(Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->setSpacing(12);
  layout->addWidget(title_line_);
  layout->addWidget(thanks_line_);
  layout->addWidget(okay_button_, 0, Qt::AlignHCenter);
  // Holds the dialog at its size hint, so a longer version string widens it and the user cannot
  // resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(okay_button_, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::showEvent(QShowEvent* event) {
  // Placed on every showing, before the window is mapped, so it never appears elsewhere first.
  if (const QScreen* shown_on = screen(); shown_on != nullptr) {
    // A dialog of 300 by 120 pixels in a free area of 1920 by 1040 at (0, 0) lands at (810, 460).
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    shown_on->availableGeometry()));
  }
  QDialog::showEvent(event);
}

}  // namespace velomire
