#pragma once
// Reader of CF-e XML text (the SAT's authorised document, saved files, requests) into a TCFe.
#include "dfe_base/dznLeitor.h"
#include "sat/dznCFe.h"

namespace sat::dznCFe {

class TCFeR {
public:
    explicit TCFeR(TCFe &AOwner);

    dfe::TLeitor Leitor; // the caller puts the text into Leitor.Arquivo
    TCFe &CFe() const { return m_CFe; }

    // Reads Leitor.Arquivo (parsed as XML: dfe::EDAZuXmlException when it is not) into the document.
    // A full CF-e (one holding "<nserieSAT>") replaces the
    // document; other texts overwrite the groups they carry and append their items. Raises
    // platform::EConvertError for an item number that is not an integer.
    bool LerXml();

private:
    // The det group found last (level 1).
    void LerItem();

    TCFe &m_CFe;
};

} // namespace sat::dznCFe
