#pragma once
// Writing a read IBPT table into `ibpt`: used by the fiscal tables' importer and the settings screen's tool.
#include "platform/LeitorIBPT.h"

#include <functional>

namespace core {

class Connection;

struct ResultadoImportacaoIBPT {
    qint64 inseridos = 0;
    qint64 atualizados = 0;
};

// Writes the table's rows in one transaction, in file order: an NCM already present updates every row of
// that NCM (description trimmed on both sides), a new one is inserted with the next key (description trimmed
// on the left only); descriptions are cut to 255 characters and upper-cased. Any failure leaves the table as
// it was.
ResultadoImportacaoIBPT ImportaTabelaIBPT(Connection &c, const platform::TabelaIBPT &tabela,
                                          const std::function<void(int linha, int total)> &progresso = {});

} // namespace core
