#include "core/KvaEditData.h"
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Maschera = QStringLiteral("99/99/9999;_");
const QString MascheraConOra = QStringLiteral("99/99/9999 99:99;_");
const QString FormatoConOra = QStringLiteral("dd/MM/yyyy HH:mm");

}  // namespace

KvaEditData::KvaEditData(QWidget* parent) : KvaEditData(parent, false) {}

KvaEditData::KvaEditData(QWidget* parent, bool conOra) : QWidget(parent), conOra_(conOra) {
    // A composite edit: the enabling routines treat it as one data-entry control.
    setProperty("kvaEdit", true);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("editTesto");
    edit_->setInputMask(conOra ? MascheraConOra : Maschera);
    pulsante_ = new QToolButton(this);
    pulsante_->setObjectName("btnCalendario");
    pulsante_->setText(QStringLiteral("..."));
    pulsante_->setFocusPolicy(Qt::NoFocus);
    pulsante_->setToolTip(QStringLiteral("Calendario"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(edit_, 1);
    layout->addWidget(pulsante_);
    setFocusProxy(edit_);
    setSizePolicy(edit_->sizePolicy());

    connect(edit_, &QLineEdit::textChanged, this, &KvaEditData::testoCambiato);
    connect(edit_, &QLineEdit::editingFinished, this, &KvaEditData::editingFinished);
    connect(pulsante_, &QToolButton::clicked, this, &KvaEditData::apriCalendario);
}

bool KvaEditData::leggi(const QString& testo, QDate& data) {
    const QString s = testo.trimmed();
    if (s.isEmpty()) {
        data = QDate();
        return true;
    }
    static const QRegularExpression italiana(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = italiana.match(s);
    QDate d;
    if (m.hasMatch()) {
        int anno = m.captured(3).toInt();
        // Two-digit years are of this century: "1/2/24" is 2024.
        if (m.captured(3).size() == 2) anno += 2000;
        d = QDate(anno, m.captured(2).toInt(), m.captured(1).toInt());
    } else {
        d = QDate::fromString(s, Qt::ISODate);
    }
    if (!d.isValid()) return false;
    data = d;
    return true;
}

bool KvaEditData::leggi(const QString& testo, QDateTime& dataOra) {
    const QString s = testo.trimmed();
    const qsizetype spazio = s.indexOf(u' ');
    QDate d;
    if (!leggi(spazio < 0 ? s : s.left(spazio), d)) return false;
    // Only the mask's separator is left of an untyped time.
    const QString ora = spazio < 0 ? QString() : s.mid(spazio + 1).trimmed();
    QTime t(0, 0);
    if (!ora.isEmpty() && ora != u":") {
        t = QTime::fromString(ora, QStringLiteral("H:mm"));
        if (!t.isValid()) return false;
    }
    if (!d.isValid()) {
        dataOra = QDateTime();
        return ora.isEmpty() || ora == u":";
    }
    dataOra = QDateTime(d, t);
    return true;
}

QString KvaEditData::testo() const {
    // With the mask an empty editor still reads "//".
    const QString s = edit_->text();
    return s.contains(QRegularExpression(QStringLiteral("\\d"))) ? s.trimmed() : QString();
}

QDate KvaEditData::data() const {
    if (conOra_) {
        QDateTime dt;
        return leggi(testo(), dt) ? dt.date() : QDate();
    }
    QDate d;
    return leggi(testo(), d) ? d : QDate();
}

void KvaEditData::impostaData(const QDate& data) {
    if (!conOra_) {
        edit_->setText(data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString());
        return;
    }
    // A new date keeps the time already there.
    QDateTime prima;
    const QTime ora = leggi(testo(), prima) && prima.isValid() ? prima.time() : QTime(0, 0);
    edit_->setText(data.isValid() ? QDateTime(data, ora).toString(FormatoConOra) : QString());
}

void KvaEditData::pulisci() { edit_->clear(); }

void KvaEditData::impostaSolaLettura(bool solaLettura) {
    edit_->setReadOnly(solaLettura);
    pulsante_->setEnabled(!solaLettura);
}

bool KvaEditData::solaLettura() const { return edit_->isReadOnly(); }

QCalendarWidget* KvaEditData::calendario() {
    if (calendario_) return calendario_;
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName("popupCalendario");
    popup_->setFrameShape(QFrame::StyledPanel);
    calendario_ = new QCalendarWidget(popup_);
    calendario_->setObjectName("calendario");
    calendario_->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    calendario_->setGridVisible(true);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calendario_);
    connect(calendario_, &QCalendarWidget::clicked, this, &KvaEditData::scegli);
    connect(calendario_, &QCalendarWidget::activated, this, &KvaEditData::scegli);
    return calendario_;
}

void KvaEditData::apriCalendario() {
    if (solaLettura()) return;
    QCalendarWidget* c = calendario();
    const QDate d = data();
    c->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    c->setFocus();
}

void KvaEditData::scegli(const QDate& data) {
    if (popup_) popup_->hide();
    if (solaLettura()) return;
    impostaData(data);
    edit_->setFocus();
    emit dataScelta(data);
}

KvaEditDataOra::KvaEditDataOra(QWidget* parent) : KvaEditData(parent, true) {
    connect(this, &KvaEditData::testoCambiato, this, [this] {
        const QDateTime dt = dateTime();
        if (dt.isValid()) emit dateTimeChanged(dt);
    });
}

QDateTime KvaEditDataOra::dateTime() const {
    QDateTime dt;
    return leggi(testo(), dt) ? dt : QDateTime();
}

void KvaEditDataOra::setDateTime(const QDateTime& dataOra) {
    lineEdit()->setText(dataOra.isValid() ? dataOra.toString(FormatoConOra) : QString());
}
