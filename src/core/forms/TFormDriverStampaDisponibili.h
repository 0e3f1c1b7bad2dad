#pragma once
#include <QDialog>

class QStandardItemModel;
class QTableView;

// Chooser of a printer driver, grouped by spooler location, over the working
// table lista_driver_spooler_temp that the caller fills first. Created at
// start-up; after a modal run the caller reads the chosen driver. "Ok" closes
// with Accepted, "ANNULLA" with Abbandona.
class TFormDriverStampaDisponibili : public QDialog {
    Q_OBJECT
public:
    static constexpr int Abbandona = 3;

    explicit TFormDriverStampaDisponibili(QWidget* owner = nullptr);

    QString LocazioneSelezionata() const;
    QString DriverSelezionato() const;   // the focused row of the driver grid, empty when none

    // Reopens the locations (the window's show does it).
    void ApriLocazioni();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void QueryLocazioniAfterScroll();

    QTableView* gridLocazioni_;
    QTableView* gridDriver_;
    QStandardItemModel* queryLocazioni_;
    QStandardItemModel* queryDriver_;
};

// The one instance (nullptr until start-up creates it).
extern TFormDriverStampaDisponibili* FormDriverStampaDisponibili;
