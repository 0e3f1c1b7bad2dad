#pragma once
#include "planning/scheduling/JSONResourceData.h"
#include <QAbstractTableModel>
#include <QDate>
#include <array>
#include <vector>

class RowSet;

// The operator board of a week: "ID" (hidden by the view), "Cod.",
// "Cognome", "Nome", then Monday to Sunday. Each day cell's text is read
// once per load into a TDatiAssegnazioneOperatore: its shift colours the
// cell and its seconds show as hours. Rows drag out as the registry payload
// of RegistroOperatori (key id_operatore).
class ModelloOperatoriSettimana : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PrimaColonnaGiorno = 4;
    static inline const QString RegistroOperatori = QStringLiteral("OperatoriSchedulatore");

    explicit ModelloOperatoriSettimana(QObject* parent = nullptr);

    // Row set columns: id_operatore, codice_operatore, cognome_operatore,
    // nome_operatore, lunedi ... domenica.
    void carica(const RowSet& rs, const QDate& lunedi);
    QDate giorno(int colonna) const;
    int idOperatore(int riga) const;
    QString cognome(int riga) const;
    QString nome(int riga) const;
    QString testoGiorno(int riga, int colonna) const;
    const TDatiAssegnazioneOperatore* datiGiorno(int riga, int colonna) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& indice, int ruolo = Qt::DisplayRole) const override;
    QVariant headerData(int sezione, Qt::Orientation orientamento, int ruolo = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indici) const override;

private:
    struct Riga {
        int id = 0;
        QString codice, cognome, nome;
        std::array<QString, 7> testi;
        std::array<TDatiAssegnazioneOperatore, 7> dati;
    };
    std::vector<Riga> righe_;
    QDate lunedi_;
};
