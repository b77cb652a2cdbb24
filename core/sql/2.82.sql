-- Outgoing NF-e the authority denied (status 12, "DENEGADA"): the protocol, the authority's reason and the moment
-- of the denial; the number is spent, so the invoice is neither edited nor sent again. Number ranges voided at the
-- authority (model 55 or 65, series, first and last number), kept for the SPED file. Drafts whose items carried an
-- ICMS their NF-e group has not (safe to run again).
ALTER TABLE nota_saida ADD COLUMN IF NOT EXISTS protocolo_denegacao varchar(20);
ALTER TABLE nota_saida ADD COLUMN IF NOT EXISTS motivo_denegacao varchar(255);
ALTER TABLE nota_saida ADD COLUMN IF NOT EXISTS data_denegacao timestamp;

CREATE TABLE IF NOT EXISTS nfe_inutilizacao (
    id_inutilizacao serial NOT NULL,
    id_empresa integer NOT NULL,
    modelo integer NOT NULL,
    serie integer NOT NULL,
    numero_inicial integer NOT NULL,
    numero_final integer NOT NULL,
    ano integer NOT NULL,
    justificativa varchar(255),
    protocolo varchar(20),
    data_inutilizacao timestamp NOT NULL DEFAULT localtimestamp,
    CONSTRAINT pk_nfe_inutilizacao PRIMARY KEY (id_inutilizacao),
    CONSTRAINT uk_nfe_inutilizacao_faixa UNIQUE (id_empresa, modelo, serie, numero_inicial, numero_final)
);

-- Invoices still being typed: an item whose code carries no ICMS of its own in its NF-e group (CST 30, 40, 41, 50,
-- 60 ...; every CSOSN, 101 whose rate is the Simples Nacional credit included) had its total as ICMS base, or its
-- credit as ICMS; both go to 0, and the invoice's ICMS totals are the sums of its items again.
UPDATE nota_saida_item i SET valor_base_icms = 0, valor_icms = 0
  FROM nota_saida n JOIN empresas e ON e.emp_001 = n.id_empresa
 WHERE n.id_nota_saida = i.id_nota_saida AND n.id_empresa = i.id_empresa AND n.id_situacao = 0
   AND (coalesce(e.crt_codigo, 0) <> 3 OR i.cst NOT IN (0, 10, 20, 51, 70, 90))
   AND (i.valor_base_icms <> 0 OR i.valor_icms <> 0);
UPDATE nota_saida n SET valor_base_icms = s.base, valor_icms = s.icms
  FROM (SELECT id_nota_saida, id_empresa, sum(valor_base_icms) AS base, sum(valor_icms) AS icms
          FROM nota_saida_item GROUP BY id_nota_saida, id_empresa) s
 WHERE s.id_nota_saida = n.id_nota_saida AND s.id_empresa = n.id_empresa AND n.id_situacao = 0
   AND (n.valor_base_icms IS DISTINCT FROM s.base OR n.valor_icms IS DISTINCT FROM s.icms);

CREATE OR REPLACE FUNCTION fn_situacoes(p_codigo integer) RETURNS varchar AS $$
    SELECT CAST(CASE p_codigo
        WHEN 0 THEN 'EM DIGITAÇÃO'
        WHEN 1 THEN 'FECHADA'
        WHEN 2 THEN 'CANCELADA'
        WHEN 3 THEN 'INATIVO'
        WHEN 4 THEN 'ATIVO'
        WHEN 5 THEN 'BLOQUEADO'
        WHEN 6 THEN 'EM ENTREGA'
        WHEN 7 THEN 'PAGO'
        WHEN 8 THEN 'ABERTA'
        WHEN 11 THEN 'AUTORIZADA'
        WHEN 12 THEN 'DENEGADA'
        WHEN 15 THEN 'FECHADA'
        WHEN 19 THEN 'RESERVADA'
        WHEN 21 THEN 'CONTA IMPRESSA'
        ELSE 'OUTROS'
    END AS varchar(100));
$$ LANGUAGE sql IMMUTABLE;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.82.0.0', '2026-12-19', localtimestamp);
