-- 2.69: card terminals and acquirers, expense groups, NFC-e series
CREATE TABLE IF NOT EXISTS pos (
    pos_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    descricao varchar(60) NOT NULL,
    serial varchar(20) NOT NULL,
    CONSTRAINT pk_pos PRIMARY KEY (pos_001, emp_001)
);

CREATE TABLE IF NOT EXISTS adquirentes (
    adq_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    descricao varchar(60) NOT NULL,
    id_pos integer NOT NULL,
    cnpj varchar(20) NOT NULL,
    merchantid varchar(20) NOT NULL,
    chave_requisicao varchar(50) NOT NULL,
    CONSTRAINT pk_adquirentes PRIMARY KEY (adq_001, emp_001)
);

CREATE TABLE IF NOT EXISTS despesas (
    id_despesa integer NOT NULL,
    id_empresa integer NOT NULL,
    descricao varchar(50) NOT NULL,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_despesas PRIMARY KEY (id_despesa, id_empresa)
);

CREATE TABLE IF NOT EXISTS series (
    id integer NOT NULL,
    serie integer,
    sequencial integer,
    CONSTRAINT pk_series PRIMARY KEY (id)
);

-- First series: the NFC-e series and number of the company row (once).
INSERT INTO series (id, serie, sequencial)
SELECT coalesce((SELECT max(id) FROM series), 0) + 1, e.serie_nfce, e.numero_nfce
  FROM empresas e
 WHERE NOT EXISTS (SELECT 1 FROM series)
 ORDER BY e.emp_001
 LIMIT 1;

-- Change amounts of iFood orders need room for real values.
ALTER TABLE venda ALTER COLUMN troco_ifood TYPE numeric(15,2);

-- Columns the program needs that earlier scripts left out.
ALTER TABLE mesa ADD COLUMN IF NOT EXISTS ambiente integer;
ALTER TABLE ifood_cupom ADD COLUMN IF NOT EXISTS id_food varchar(100);
CREATE SEQUENCE IF NOT EXISTS ifood_ped_evento_codigo_seq OWNED BY ifood_ped_evento.codigo;
ALTER TABLE ifood_ped_evento ALTER COLUMN codigo SET DEFAULT nextval('ifood_ped_evento_codigo_seq');

-- Manual bank entries belong to a bank account, and their compensation state has four values
-- (0 compensated, 1 to compensate on its date, 2 outgoing transfer, 3 incoming transfer).
ALTER TABLE tipo_movimento ADD COLUMN IF NOT EXISTS id_contacorrente integer;
DO $$
BEGIN
    IF (SELECT data_type FROM information_schema.columns
         WHERE table_schema = current_schema() AND table_name = 'tipo_movimento'
           AND column_name = 'compensado') = 'boolean' THEN
        ALTER TABLE tipo_movimento ALTER COLUMN compensado DROP DEFAULT;
        ALTER TABLE tipo_movimento ALTER COLUMN compensado TYPE integer
            USING CASE WHEN compensado THEN 0 ELSE 1 END;
        ALTER TABLE tipo_movimento ALTER COLUMN compensado SET DEFAULT 1;
    END IF;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE tipo_movimento ADD CONSTRAINT fk_tipo_movimento_contacorrente
            FOREIGN KEY (id_contacorrente, id_empresa) REFERENCES contacorrente (id_contacorrente, id_empresa);
    EXCEPTION WHEN duplicate_object THEN
        RAISE NOTICE 'constraint fk_tipo_movimento_contacorrente already exists in tipo_movimento.';
    END;
END;
$$;

-- The shared SAT queue carries each job's company (the closings fill it; NULL: found from the closing).
ALTER TABLE sat_monitor ADD COLUMN IF NOT EXISTS id_empresa integer;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.69.0.0', '2024-07-25', localtimestamp);
