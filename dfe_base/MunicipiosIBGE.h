#pragma once
// The IBGE municipality table: code, name and state of every Brazilian municipality. The built-in
// copy comes from data/ibge-municipios.tsv; a file of the same format (tab-separated, header line,
// columns codigo, nome, uf, cuf) may take its place.
#include <QHash>
#include <QString>
#include <vector>

namespace dfe {

struct TMunicipioIBGE {
    int codigo = 0;
    QString nome; // as IBGE writes it, with accents
    QString uf;
};

class TMunicipiosIBGE {
public:
    // The built-in table.
    static const TMunicipiosIBGE &Padrao();
    // A table file; raises EDAZuDFeException naming the file and the line that cannot be read.
    static TMunicipiosIBGE CarregarArquivo(const QString &caminho);

    const TMunicipioIBGE *PorCodigo(int codigo) const;
    // By name and state, without regard to accents, letter case, apostrophe style and repeated
    // blanks; null when none.
    const TMunicipioIBGE *PorNome(const QString &nome, const QString &uf) const;
    const std::vector<TMunicipioIBGE> &Itens() const { return m_itens; }

    // The form names are compared in.
    static QString ChaveNome(const QString &nome);

private:
    void ler(const QByteArray &dados, const QString &origem);

    std::vector<TMunicipioIBGE> m_itens;
    QHash<int, int> m_porCodigo;
    QHash<QString, int> m_porNome; // "UF|key"
};

// Name of the municipality of that code (and its state into AxUF); both empty when the first two
// digits are no state code or the code is not in the table. The table is the file "DAZuIBGE.txt"
// in APathArqMun (or APathArqMun itself when it names a file) when there is one, else the built-in
// table. A table file that cannot be read raises EDAZuDFeException when AGerarException is set.
QString ObterNomeMunicipio(int AcMun, QString &AxUF, const QString &APathArqMun = QString(),
                           bool AGerarException = false);
// Code of the municipality of that name in that state; 0 when none.
int ObterCodigoMunicipio(const QString &AxMun, const QString &AxUF, const QString &APathArqMun = QString());

} // namespace dfe
