/*
 * Both functions work on the link id_ddt_uscita, through which a packing belongs to at most one
 * outgoing note.
 */
#include "shipping/packing/PackingInDDT.h"
#include "db/Connection.h"

namespace packing_in_ddt {

// Article, lot and serial are outer joined, so a row without a lot or a serial still gives its
// line; a packing with no rows gives none.
RowSet leggiRighe(Connection& db, int idDDT) {
    return db.query("SELECT r.id_packing, r.codice_articolo, a.descrizione_articolo, p.id_ddt_uscita,"
                    " r.quantita_prelevata, r.id_lotto_materiale, l.codice_lotto_fornitore, r.sn, s.custom_sn,"
                    " r.id_riga_packing"
                    " FROM packing p JOIN packing_righe r ON r.id_packing = p.id_packing"
                    " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                    " LEFT JOIN lotti_materiale l ON l.id_lotto_materiale = r.id_lotto_materiale"
                    " LEFT JOIN sn s ON s.codice_articolo = r.codice_articolo AND s.sn = r.sn"
                    " WHERE p.id_ddt_uscita = :ddt ORDER BY r.id_packing, r.id_riga_packing",
                    {{"ddt", idDDT}});
}

void TogliPackingDaDDT(Connection& db, int idPacking) {
    db.exec("UPDATE packing SET id_ddt_uscita = NULL, data_ora_consegna = NULL WHERE id_packing = :p",
            {{"p", idPacking}});
    // The working rows are found by packing, not by note, so this works after the link above is
    // already null.
    db.exec("DELETE FROM ddt_uscita_righe_in_corso WHERE id_packing = :p", {{"p", idPacking}});
}

}  // namespace packing_in_ddt
