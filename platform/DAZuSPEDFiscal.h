#pragma once
// The SPED EFD ICMS/IPI file writer: records of blocks 0, C and H as the program fills them, the opening and
// closing records of every block, block 9 and the line counts; "|"-framed ISO-8859-1 lines, DDMMAAAA dates,
// comma decimals. Block C and block H records are written to a spool file as they are completed, with a line
// buffer, so that a large month is never held in memory; block 0 is kept until it is written.
#include <QDate>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

class ErroSPED : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An exact decimal: an integer of 10^-escala units (escala 4 for money and rates, 3 for quantities).
struct NumeroEFD {
    qint64 raw = 0;
    int escala = 4;
    static NumeroEFD inteiro(qint64 v) { return {v, 0}; }
};

// The layout code (COD_VER) valid on a date, from the published version table; empty before the first one.
QString VersaoLayoutEFD(const QDate &data);

struct Registro0000 {
    QString COD_VER;
    int COD_FIN = 0;
    QString NOME, CNPJ, CPF, UF, IE;
    qint64 COD_MUN = 0;
    QString IM, SUFRAMA;
    QString IND_PERFIL = QStringLiteral("A");
    int IND_ATIV = 1;
};
struct Registro0005 {
    QString FANTASIA, CEP, ENDERECO, NUM, COMPL, BAIRRO, FONE, FAX, EMAIL;
};
struct Registro0150 {
    QString COD_PART, NOME, COD_PAIS, CNPJ, CPF, IE;
    qint64 COD_MUN = 0;
    QString SUFRAMA, ENDERECO, NUM, COMPL, BAIRRO;
};
struct Registro0190 {
    QString UNID, DESCR;
};
struct Registro0200 {
    QString COD_ITEM, DESCR_ITEM, COD_BARRA, COD_ANT_ITEM, UNID_INV, TIPO_ITEM, COD_NCM, EX_IPI, COD_GEN, COD_LST;
    NumeroEFD ALIQ_ICMS;
    QString CEST;
};
struct RegistroC190 {
    QString CST_ICMS, CFOP;
    NumeroEFD ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_RED_BC, VL_IPI;
    QString COD_OBS;
};
struct RegistroC170 {
    int NUM_ITEM = 0;
    QString COD_ITEM, DESCR_COMPL;
    NumeroEFD QTD;
    QString UNID;
    NumeroEFD VL_ITEM, VL_DESC;
    int IND_MOV = 0;
    QString CST_ICMS, CFOP, COD_NAT;
    NumeroEFD VL_BC_ICMS, ALIQ_ICMS, VL_ICMS;
    std::optional<NumeroEFD> VL_BC_ICMS_ST, ALIQ_ST, VL_ICMS_ST;
    int IND_APUR = 0;
    QString COD_CTA;
};
struct RegistroC100 {
    int IND_OPER = 0, IND_EMIT = 0;
    QString COD_PART, COD_MOD;
    int COD_SIT = 0;
    QString SER, NUM_DOC, CHV_NFE;
    QDate DT_DOC, DT_E_S;
    std::optional<NumeroEFD> VL_DOC;
    std::optional<int> IND_PGTO;
    std::optional<NumeroEFD> VL_DESC, VL_ABAT_NT, VL_MERC;
    std::optional<int> IND_FRT;
    std::optional<NumeroEFD> VL_FRT, VL_SEG, VL_OUT_DA, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_IPI, VL_PIS,
        VL_COFINS, VL_PIS_ST, VL_COFINS_ST;
    QVector<RegistroC170> itens;
    QVector<RegistroC190> analiticos;
};
struct RegistroH010 {
    QString COD_ITEM, UNID;
    NumeroEFD QTD, VL_UNIT, VL_ITEM;
    int IND_PROP = 0;
    QString COD_PART, TXT_COMPL, COD_CTA;
    std::optional<NumeroEFD> VL_ITEM_IR;
};
struct RegistroH005 {
    QDate DT_INV;
    NumeroEFD VL_INV;
    QString MOT_INV;
};

class TDAZuSPEDFiscal {
public:
    TDAZuSPEDFiscal();
    ~TDAZuSPEDFiscal();

    QDate DT_INI, DT_FIN;
    int LinhasBuffer = 1000;
    QString Path;    // output folder
    QString Arquivo; // output file name

    // Clears every record and opens the spool beside the output file.
    void IniciaGeracao();

    // Block 0 (kept until WriteBloco_0). 0000 is required; 0001's indicator is 0 when any record follows.
    void Registro0000(const platform::Registro0000 &r) { m_0000 = r; m_tem0000 = true; }
    void Registro0005(const platform::Registro0005 &r) { m_0005 = r; m_tem0005 = true; }
    void Registro0150New(const platform::Registro0150 &r) { m_0150 << r; }
    void Registro0190New(const platform::Registro0190 &r) { m_0190 << r; m_unidades0190.insert(r.UNID); }
    void Registro0200New(const platform::Registro0200 &r) { m_0200 << r; m_itens0200.insert(r.COD_ITEM); }
    bool Existe0190(const QString &unid) const { return m_unidades0190.contains(unid); }
    bool Existe0200(const QString &codItem) const { return m_itens0200.contains(codItem); }

    // Block C: each document is written to the spool as it is given.
    void RegistroC100New(const platform::RegistroC100 &r);
    int QuantidadeC100() const { return m_qtdC100; }

    // Block H: the inventory (written when block H is written); each H010 adds its VL_ITEM (four-decimal money)
    // to the H005's VL_INV.
    void RegistroH005New(const platform::RegistroH005 &r) { m_h005 = r; m_temH005 = true; m_h010.clear(); }
    void RegistroH010New(const platform::RegistroH010 &r);

    // Writes the blocks in the file's order and the block 9 totals; the file is complete after SaveFileTXT.
    void WriteBloco_0();
    void WriteBloco_B();
    void WriteBloco_C();
    void WriteBloco_D();
    void WriteBloco_E();
    void WriteBloco_G();
    void WriteBloco_H();
    void WriteBloco_K();
    void WriteBloco_1();
    void WriteBloco_9();
    void SaveFileTXT();

    // Lines held in memory at this moment (the spool's buffer), for the memory bound.
    int LinhasEmMemoria() const { return m_buffer.size(); }
    // Number of lines of each record type written so far.
    const QMap<QString, int> &Contagem() const { return m_contagem; }

private:
    void linha(const QStringList &campos);  // into the spool's buffer
    void descarrega();
    void escreveNoArquivo(const QStringList &campos);
    void blocoVazio(const QString &bloco);
    int versao() const;

    platform::Registro0000 m_0000;
    platform::Registro0005 m_0005;
    bool m_tem0000 = false, m_tem0005 = false;
    QVector<platform::Registro0150> m_0150;
    QVector<platform::Registro0190> m_0190;
    QVector<platform::Registro0200> m_0200;
    QSet<QString> m_unidades0190, m_itens0200; // the codes declared, looked up once per inventory line
    int m_qtdC100 = 0, m_linhasC = 0;
    platform::RegistroH005 m_h005;
    bool m_temH005 = false;
    QVector<platform::RegistroH010> m_h010;

    std::unique_ptr<QFile> m_spool, m_saida;
    QStringList m_buffer;
    QMap<QString, int> m_contagem;
    int m_total = 0;
    bool m_blocoCAberto = false, m_blocoCFechado = false;
};

} // namespace platform
