#pragma once
#include <QDate>
#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QDateTimeEdit;
class QFrame;
class QLineEdit;
class QToolButton;

// A date that may be empty: an Italian "dd/MM/yyyy" mask and a button that
// drops down a calendar. Empty means no date (NULL in the database), so it
// is never confused with a date the user chose. Typing happens in the line
// edit, which is also the focus proxy.
class KvaEditData : public QWidget {
    Q_OBJECT
public:
    explicit KvaEditData(QWidget* parent = nullptr);

    // The date shown; invalid when the editor is empty or its text is not a date.
    QDate data() const;
    // Shows the date; an invalid date empties the editor.
    void impostaData(const QDate& data);
    // The text typed, "" when only the mask shows.
    QString testo() const;
    bool vuota() const { return testo().isEmpty(); }
    void pulisci();

    void impostaSolaLettura(bool solaLettura);
    bool solaLettura() const;

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* pulsanteCalendario() const { return pulsante_; }
    // The drop-down calendar (made on first use) and its showing.
    QCalendarWidget* calendario();
    void apriCalendario();

    // Text typed in the mask ("31/12/2024", "1/2/24", "2024-12-31") as a date;
    // an empty text reads as an invalid date. False when it is not a date.
    static bool leggi(const QString& testo, QDate& data);
    // The same with a time after the date ("25/12/2026 08:30"); a date
    // without a time reads as midnight. False when it is not a date and time.
    static bool leggi(const QString& testo, QDateTime& dataOra);

    // Qt's date and time editors of every window, made to take a date as it
    // is typed whole: each section of Qt's editor checks every digit as it
    // comes, so that a digit forming an invalid or out-of-range date on the
    // way ("0" of "01" while the month is December) is dropped or moves the
    // caret to another section ("01/01/27" read as 25/01/27). Here typed
    // digits fill the format's places left to right (a separator closes a
    // one-digit section: "1/" is "01"), and the date is taken when the
    // places are full, or on Enter, Tab or leaving with at least the date
    // given (a two-digit year is of this century); Backspace takes back a
    // digit and Escape the entry. A two-digit year in the format becomes
    // four digits. Formats with month or day names keep Qt's typing. An
    // editor showing its "no date" (its special text at its minimum) opens
    // its calendar at today.
    // An editor of a date that shows no special text gets " " as one, at
    // the minimum Qt starts it from (01/01/2000 00:00): untouched it shows
    // empty, not that stand-in.
    // Called once per editor (KvaApplication does it when it is polished).
    static void digitazioneIntera(QDateTimeEdit* editor);
    // A Qt date-time editor set to a date and time, or emptied by an invalid
    // one (Qt's own setDateTime ignores it and keeps the last one shown).
    static void impostaDataOra(QDateTimeEdit* editor, const QDateTime& dataOra);
    // What such an editor holds: NULL when it shows empty.
    static QVariant valoreDataOra(const QDateTimeEdit* editor);

signals:
    // Any change of the text, typed or set.
    void testoCambiato();
    // A date picked from the calendar (already shown in the editor).
    void dataScelta(const QDate& data);
    void editingFinished();

protected:
    // The editor of a date followed by a time ("dd/MM/yyyy HH:mm").
    KvaEditData(QWidget* parent, bool conOra);

private:
    void scegli(const QDate& data);

    bool conOra_ = false;
    QLineEdit* edit_;
    QToolButton* pulsante_;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendario_ = nullptr;
};

// A date and time typed as digits into the mask "dd/MM/yyyy HH:mm"
// ("25122026 0830" reads as 25/12/2026 08:30); the calendar changes the date
// and keeps the time. It answers the calls of Qt's date-time editor, which
// it stands in for on the shop-floor forms.
class KvaEditDataOra : public KvaEditData {
    Q_OBJECT
public:
    explicit KvaEditDataOra(QWidget* parent = nullptr);

    // Invalid when the editor is empty or its text is not a date and time.
    QDateTime dateTime() const;
    void setDateTime(const QDateTime& dataOra);
    QDate date() const { return dateTime().date(); }

signals:
    // A change of the text that leaves a valid date and time (typed or set).
    void dateTimeChanged(const QDateTime& dataOra);
};
