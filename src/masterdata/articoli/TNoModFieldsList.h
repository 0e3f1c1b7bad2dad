#pragma once
#include <QList>
#include <QString>

class RowSet;

// Fields of a record that may not change once something depends on them (the
// unit, code and class of an article that has stock movements). Each entry
// keeps the field's value as last stored; the window freezes the fields while
// they are guarded and the save checks them again.
struct TNoModFields {
    QString NomeCampo;
    QString Descrizione;       // the caption used in messages
    QString ValoreMemorizzato;
    RowSet* Query = nullptr;   // the row set holding the field (row 0)
};

class TNoModFieldsList {
public:
    // An entry with an empty stored value.
    void AggiungiCampo(const QString& NomeCampo, const QString& Descrizione, RowSet* Query);
    // Every entry's stored value := the field's current value as text.
    void MemorizzaValori();
    // Freezes (true) or frees the guarded fields: the window's bindings ask
    // SolaLettura() and Motivo().
    void ImpostaSolaLettura(bool Valore) { solaLettura_ = Valore; }
    bool SolaLettura() const { return solaLettura_; }
    // The guarded entry of a field, nullptr when the field is not guarded.
    const TNoModFields* Campo(const QString& NomeCampo) const;
    // Why the field cannot be typed in now; empty while it is free or not guarded.
    QString Motivo(const QString& NomeCampo) const;
    // EKvaValidation at the first entry (in list order) whose current text
    // differs from its stored value: "Non è possibile Modificare il campo " +
    // caption + " in quanto presenta Movimenti\r\nValore Corrente: " + current
    // + " Valore nel database: " + stored.
    void VerificaModifiche() const;

    const QList<TNoModFields>& Campi() const { return campi_; }

    // A field's value as text (booleans "True"/"False", NULL empty).
    static QString TestoCampo(const RowSet& righe, const QString& campo);

private:
    QList<TNoModFields> campi_;
    bool solaLettura_ = false;
};
