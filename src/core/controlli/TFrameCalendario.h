#pragma once
#include <QFrame>
#include <QList>

class Connection;
class QLabel;
class TKvaCalendar;

// The twelve months of one year on a panel, made when the owner asks for
// them (three rows of four, or one row), with the days coloured by their
// day category or marked by an employee's availability.
class TFrameCalendario : public QFrame {
    Q_OBJECT
public:
    // `db` is the connection the loads read from (the main one when null).
    explicit TFrameCalendario(QWidget* parent = nullptr, Connection* db = nullptr);

    void CreaCalendarioAnnuale();
    void CreaCalendarioRiga();
    bool CalendarioCreato() const { return !calendari_.isEmpty(); }

    // Colours the days of the year shown by their category (state = the
    // category, colour = the category's). Days without a row are cleared.
    // Nothing happens before the months exist.
    void CaricaCategorieGiorni();
    // Marks the days of the year shown on which the employee has a shift:
    // red when it has time, white when it has none. Makes the months in one
    // row first when they do not exist yet. A later call for another employee
    // clears the previous marks and shows the new employee's days.
    void CaricaDisponibilitaOperatore(int IdOperatore);

    // The year shown: the current year unless set before the months are made.
    int Anno() const { return anno_; }
    void ImpostaAnno(int anno) { anno_ = anno; }

    QWidget* Panel1;
    // Month i (1-12) and its name; nullptr before the months exist.
    TKvaCalendar* Calendario(int mese) const;
    QLabel* EtichettaMese(int mese) const;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void creaMesi(bool annuale);
    Connection& db() const;

    Connection* db_;
    int anno_;
    QList<TKvaCalendar*> calendari_;
    QList<QLabel*> etichette_;
};
