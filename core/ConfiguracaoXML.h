#pragma once
// The settings dataset of a form (`cdsCFG`): bound to CONF/<suffix>.XML in the application folder.
// Unlike the free functions, it finds keys exactly as written (no change of case), an empty text or a
// number 0 deletes the key's row, and a missing file reads as an empty table (the first write creates it).
// Also: opening the terminal's settings file at start-up (restoring it from the database copy) and
// storing that copy.
#include <QString>

namespace core {

class Connection;
class DataPacket;

class ConfiguracaoXML {
public:
    explicit ConfiguracaoXML(const QString &sufixo = QStringLiteral("CONFIGURACAO"));

    QString sufixo() const { return m_sufixo; }
    // Changes the suffix; AbreXMLCFG binds the new file.
    void setSufixo(const QString &sufixo) { m_sufixo = sufixo; }
    // Creates the folder CONF when missing and binds the dataset to CONF/<suffix>.XML.
    void AbreXMLCFG();
    // The bound file (the path every free-function read of the terminal settings uses).
    QString fileName() const { return m_fileName; }

    QString LerString(const QString &sNome, const QString &Default) const;
    int LerInteger(const QString &sNome, int Default) const;
    double LerFloat(const QString &sNome, double Default) const;
    bool LerBoolean(const QString &sNome, bool Default) const;
    void GravaString(const QString &sNome, const QString &sValor);
    void GravaInteger(const QString &sNome, int iValor);
    void GravaFloat(const QString &sNome, double eValor);
    void GravaBoolean(const QString &sNome, bool bValor);

private:
    DataPacket abrir() const;
    void gravar(const QString &sNome, const QString &coluna, const QVariant &valor, bool apagar);

    QString m_sufixo;
    QString m_fileName;
};

// Path of the terminal settings file: <application folder>/CONF/CONFIGURACAO.XML.
QString CaminhoConfiguracaoTerminal();

// Opens the terminal settings at start-up: binds the dataset; a file that cannot be read is rewritten
// from this terminal's copy in `configuracoes`; without a copy a damaged file throws the reading error and
// a missing file is created holding only the row VERSAO (TEXTO: the program's version, "2.69.0.0").
void AbreXMLCFGTerminal(ConfiguracaoXML &cdsCFG, Connection &c);

// Stores the whole text of the settings file as this terminal's copy in `configuracoes` (update of the
// terminal's row, or insert when it has none). The terminal is NomeDoTerminal().
void GravaConfiguracaoTerminal(Connection &c, const QString &caminhoXML);

// The program's version in four numbers ("2.69" -> "2.69.0.0").
QString versaoQuatroNumeros(const QString &versao);

} // namespace core
