#include "core/KvaEditData.h"
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString Maschera = QStringLiteral("99/99/9999;_");
const QString MascheraConOra = QStringLiteral("99/99/9999 99:99;_");
const QString FormatoConOra = QStringLiteral("dd/MM/yyyy HH:mm");

// One section of a date-time format: its letter ('d', 'M', 'y', 'H', 'm',
// 's', 'z'), its digits and where they are among the format's places.
struct Sezione {
    QChar lettera;
    int primo = 0;   // index of its first place among all the places
    int cifre = 0;
};

// A format as places for digits, or no sections when it holds names, quoted
// text or a half-day: those keep Qt's typing.
struct Modello {
    QString formato;   // the format with two-digit fields and four-digit years
    std::vector<Sezione> sezioni;
    int posti = 0;
};

Modello modelloDi(const QString& formato) {
    Modello m;
    for (qsizetype i = 0; i < formato.size();) {
        const QChar c = formato[i];
        qsizetype j = i;
        while (j < formato.size() && formato[j] == c) ++j;
        const int lunghezza = int(j - i);
        i = j;
        if (!c.isLetter()) {
            if (c == u'\'') return {};
            m.formato += QString(lunghezza, c);
            continue;
        }
        int cifre = 2;
        QChar lettera = c;
        switch (c.unicode()) {
        case u'd':
        case u'M':
            if (lunghezza > 2) return {};
            break;
        case u'y':
            if (lunghezza != 2 && lunghezza != 4) return {};
            cifre = 4;
            break;
        case u'h':
            lettera = u'H';
            break;
        case u'H':
        case u'm':
        case u's':
            break;
        case u'z':
            cifre = 3;
            break;
        default:
            return {};
        }
        m.sezioni.push_back({lettera, m.posti, cifre});
        m.posti += cifre;
        m.formato += QString(cifre, lettera == u'H' ? c : lettera);
    }
    return m;
}

// What a Qt date-time editor starts from: the editor's "no date".
const QDateTime NessunaData(QDate(2000, 1, 1), QTime(0, 0));

// The typing of one Qt date-time editor (see KvaEditData::digitazioneIntera).
class DigitazioneIntera : public QObject {
public:
    explicit DigitazioneIntera(QDateTimeEdit* editor) : QObject(editor), editor_(editor) {
        if (editor->calendarPopup()) {
            calendario_ = editor->calendarWidget();
            calendario_->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() == QEvent::Show && oggetto == calendario_) {
            // An editor showing its "no date" opens its calendar at today,
            // not at the minimum that stands for no date.
            if (!editor_->specialValueText().isEmpty() && editor_->dateTime() == editor_->minimumDateTime())
                calendario_->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
            return false;
        }
        if (oggetto != editor_) return false;
        if (evento->type() == QEvent::FocusOut) {
            if (attiva_) concludi();
            return false;
        }
        if (evento->type() != QEvent::KeyPress || editor_->isReadOnly()) return false;
        auto* tasto = static_cast<QKeyEvent*>(evento);
        if (tasto->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const QString testo = tasto->text();
        const QChar c = testo.size() == 1 ? testo[0] : QChar();
        if (c.isDigit()) return cifra(c);
        if (!attiva_) return false;
        if (QStringLiteral("/.-: ,").contains(c) && !c.isNull()) {
            separatore();
            return true;
        }
        switch (tasto->key()) {
        case Qt::Key_Backspace:
            if (--digitate_ <= 0) annulla();
            else mostra();
            return true;
        case Qt::Key_Escape:
            annulla();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            concludi();
            return false;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Qt's Tab goes from section to section: from the last (the first
            // for Backtab) it leaves the editor, as after any typed entry
            // (a date taken leaves the last section current).
            concludi();
            if (tasto->key() == Qt::Key_Backtab) editor_->setCurrentSectionIndex(0);
            return false;
        default:
            // Arrows and the other keys work on the date shown.
            annulla();
            return false;
        }
    }

private:
    bool cifra(QChar c) {
        if (!attiva_) {
            modello_ = modelloDi(editor_->displayFormat());
            if (modello_.sezioni.empty()) return false;
            attiva_ = true;
            digitate_ = 0;
            posti_ = QString(modello_.posti, u'_');
        }
        if (digitate_ >= modello_.posti) return true;
        posti_[digitate_++] = c;
        mostra();
        if (digitate_ == modello_.posti) prendi(false);
        return true;
    }

    // A separator closes the section being typed, its digits to the right.
    void separatore() {
        for (const Sezione& s : modello_.sezioni) {
            const int dentro = digitate_ - s.primo;
            if (dentro <= 0 || dentro >= s.cifre) continue;
            const QString cifre = posti_.mid(s.primo, dentro);
            posti_.replace(s.primo, s.cifre, QString(s.cifre - dentro, u'0') + cifre);
            digitate_ = s.primo + s.cifre;
            mostra();
            if (digitate_ == modello_.posti) prendi(false);
            return;
        }
    }

    void mostra() {
        QString t;
        int posto = 0;
        for (const QChar c : modello_.formato) {
            if (QStringLiteral("dMyHhmsz").contains(c)) {
                t += posto < digitate_ ? posti_[posto] : u'_';
                ++posto;
            } else {
                t += c;
            }
        }
        if (QLineEdit* e = editor_->findChild<QLineEdit*>()) {
            // Unseen by the editor, which would read a half-typed date.
            const QSignalBlocker muto(e);
            e->setText(t);
            e->setCursorPosition(int(std::min<qsizetype>(t.size(), posizione(t))));
        }
    }

    // Where the next digit goes in the text shown.
    qsizetype posizione(const QString& t) const {
        qsizetype i = t.indexOf(u'_');
        return i < 0 ? t.size() : i;
    }

    // The date typed, when it is one within the editor's range: with every
    // place given, or (`parziale`) with day, month and a year of two or four
    // digits, the time left out reading as midnight.
    bool prendi(bool parziale) {
        int valori[7] = {0, 0, -1, 0, 0, 0, 0};   // d M y H m s z
        bool data[3] = {false, false, false};
        for (const Sezione& s : modello_.sezioni) {
            const int dentro = std::clamp(digitate_ - s.primo, 0, s.cifre);
            const QString cifre = posti_.mid(s.primo, dentro);
            int v = cifre.toInt();
            if (dentro < s.cifre) {
                if (!parziale) return false;
                if (s.lettera == u'y' && dentro == 2) v += 2000;
                else if (dentro > 0 || QStringLiteral("dMy").contains(s.lettera)) return false;
            }
            const int i = int(QStringLiteral("dMyHmsz").indexOf(s.lettera));
            valori[i] = v;
            if (i < 3) data[i] = true;
        }
        if (!data[0] || !data[1] || !data[2]) return false;
        // In the editor's own time zone.
        QDateTime dt = editor_->dateTime();
        dt.setDate(QDate(valori[2], valori[1], valori[0]));
        dt.setTime(QTime(valori[3], valori[4], valori[5], valori[6]));
        if (!dt.isValid() || dt < editor_->minimumDateTime() || dt > editor_->maximumDateTime()) return false;
        attiva_ = false;
        editor_->setDateTime(dt);
        editor_->setCurrentSectionIndex(editor_->sectionCount() - 1);
        return true;
    }

    void concludi() {
        if (!prendi(true)) annulla();
    }

    void annulla() {
        attiva_ = false;
        // Shows the date the editor holds again.
        editor_->setDateTime(editor_->dateTime());
        editor_->setCurrentSectionIndex(editor_->sectionCount() - 1);
    }

    QDateTimeEdit* editor_;
    QCalendarWidget* calendario_ = nullptr;
    Modello modello_;
    QString posti_;
    int digitate_ = 0;
    bool attiva_ = false;
};

}  // namespace

void KvaEditData::digitazioneIntera(QDateTimeEdit* editor) {
    if (!editor || editor->property("kvaDigitazioneIntera").toBool()) return;
    editor->setProperty("kvaDigitazioneIntera", true);
    const Modello m = modelloDi(editor->displayFormat());
    const auto ha = [&m](QChar lettera) {
        return std::any_of(m.sezioni.begin(), m.sezioni.end(), [lettera](const Sezione& s) { return s.lettera == lettera; });
    };
    // A time alone keeps Qt's typing.
    if (!ha(u'd') || !ha(u'M') || !ha(u'y')) return;
    if (editor->specialValueText().isEmpty() && editor->minimumDateTime() < NessunaData) {
        const QDateTime scelta = editor->dateTime();
        editor->setMinimumDateTime(NessunaData);
        editor->setSpecialValueText(QStringLiteral(" "));
        if (scelta < NessunaData) editor->setDateTime(NessunaData);
    }
    if (m.formato != editor->displayFormat()) editor->setDisplayFormat(m.formato);
    editor->installEventFilter(new DigitazioneIntera(editor));
}

void KvaEditData::impostaDataOra(QDateTimeEdit* editor, const QDateTime& dataOra) {
    editor->setDateTime(dataOra.isValid() ? dataOra : editor->minimumDateTime());
}

QVariant KvaEditData::valoreDataOra(const QDateTimeEdit* editor) {
    if (!editor->specialValueText().isEmpty() && editor->dateTime() == editor->minimumDateTime()) return {};
    return editor->dateTime();
}

KvaEditData::KvaEditData(QWidget* parent) : KvaEditData(parent, false) {}

KvaEditData::KvaEditData(QWidget* parent, bool conOra) : QWidget(parent), conOra_(conOra) {
    // A composite edit: the enabling routines treat it as one data-entry control.
    setProperty("kvaEdit", true);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("editTesto");
    edit_->setInputMask(conOra ? MascheraConOra : Maschera);
    // Never narrower than the whole date (and time): a layout short of room
    // would otherwise show "2/2026 08:00".
    QStyleOptionFrame cornice;
    cornice.initFrom(edit_);
    cornice.lineWidth = edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &cornice, edit_);
    const QMargins margini = edit_->textMargins();
    // QLineEdit's own margin each side of the text, and room for the caret.
    const int larghezza = edit_->fontMetrics().horizontalAdvance(conOra ? QStringLiteral("00/00/0000 00:00")
                                                                        : QStringLiteral("00/00/0000")) +
                          2 * 2 + 1 + margini.left() + margini.right();
    edit_->setMinimumWidth(edit_->style()
                               ->sizeFromContents(QStyle::CT_LineEdit, &cornice,
                                                  QSize(larghezza, edit_->fontMetrics().height()), edit_)
                               .width());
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
    connect(edit_, &QLineEdit::editingFinished, this, [this] {
        // "1/2/24" reads as 01/02/2024 and shows so: four-digit years.
        if (conOra_) {
            QDateTime dt;
            if (leggi(testo(), dt) && dt.isValid() && dt.toString(FormatoConOra) != testo())
                edit_->setText(dt.toString(FormatoConOra));
        } else {
            QDate d;
            if (leggi(testo(), d) && d.isValid() && d.toString(QStringLiteral("dd/MM/yyyy")) != testo())
                impostaData(d);
        }
        emit editingFinished();
    });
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
