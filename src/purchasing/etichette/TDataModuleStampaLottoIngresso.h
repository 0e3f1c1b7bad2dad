#pragma once
#include "core/report/KvaReport.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QObject>
#include <QString>

class Connection;

// Prints the labels that go with material in the warehouse: lot, incoming
// goods without lot, production lot, picking, new lot and incoming serial
// number. One instance per print. Other subsystems reach the operations as
// registry services named "TDataModuleStampaLottoIngresso." + the operation
// (registraServiziEtichetteLotto), with these signatures:
//   StampaEtichettaLotto            void(int IdLotto, bool Anteprima)
//   StampaEtichettaLottoProduzione  void(int IdLotto, bool Anteprima, int Copie)
//   StampaEtichettaNuovoLotto       void(int IdLotto)
//   StampaEtichettaIngresso         void(const QString& CodiceArticolo, int Revisione, int IdDdtIngresso,
//                                        const Decimal& Quantita, bool Anteprima)
//   StampaEtichettaPrelievo         void(int IdLotto, int IdPrelievo, bool Anteprima, const Decimal& Quantita)
//   StampaEtichettaSN               void(const QString& CodiceArticolo, int SN, bool Anteprima, int IdDdtIngresso)
//     (the direct receipt's serial-number label; Anteprima is not used: always previewed)
class TDataModuleStampaLottoIngresso : public QObject {
    Q_OBJECT
public:
    static const QString Prefisso;   // "TDataModuleStampaLottoIngresso."

    explicit TDataModuleStampaLottoIngresso(Connection& db, QObject* owner = nullptr);

    // Throws MessaggioSenzaEtichetta when the lot's article has no incoming-label type.
    void StampaEtichettaLotto(int IdLotto, bool Anteprima);
    void StampaEtichettaIngresso(const QString& CodiceArticolo, int Revisione, int IdDdtIngresso,
                                 const Decimal& Quantita, bool Anteprima);
    // Copie is not used: one label per call.
    void StampaEtichettaLottoProduzione(int IdLotto, bool Anteprima, int Copie = 1);
    void StampaEtichettaPrelievo(int IdLotto, int IdPrelievo, bool Anteprima, const Decimal& Quantita);
    // Always previewed.
    void StampaEtichettaNuovoLotto(int IdLotto);
    // Always previewed: the flag is not used.
    void StampaEtichettaSN(const QString& CodiceArticolo, int SN, bool Anteprima, int IdDdtIngresso);

    QString NomeReportEtichettaArticolo(const QString& CodiceArticolo);

    const RowSet& Lotti() const { return lotti_; }

private:
    void apriLotto(int idLotto);
    // The report variables from the first row of `dati`.
    void impostaVariabili(const RowSet& dati, bool prelievo, bool soggettoAControllo);
    void stampa(const QString& nomeReport, bool anteprima);

    Connection& db_;
    KvaReport report_;
    RowSet lotti_;
    RowSet attributi_;
    RowSet prelievo_;
    RowSet sn_;
};

// Registers the six operations as services on the main connection.
void registraServiziEtichetteLotto();
