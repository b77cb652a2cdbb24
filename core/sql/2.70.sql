-- 2.70: payment condition instalments by period and down payment; keys of acquirers and expense groups
ALTER TABLE condicaopagamento ADD COLUMN IF NOT EXISTS periodicidade integer DEFAULT 30;
ALTER TABLE condicaopagamento ADD COLUMN IF NOT EXISTS possui_entrada boolean NOT NULL DEFAULT false;

-- An acquirer belongs to a POS terminal of its company; a terminal in use cannot be deleted.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'fk_adquirentes_pos') THEN
        ALTER TABLE adquirentes ADD CONSTRAINT fk_adquirentes_pos
            FOREIGN KEY (id_pos, emp_001) REFERENCES pos (pos_001, emp_001) NOT VALID;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'fk_despesas_empresas') THEN
        ALTER TABLE despesas ADD CONSTRAINT fk_despesas_empresas
            FOREIGN KEY (id_empresa) REFERENCES empresas (emp_001) NOT VALID;
    END IF;
END $$;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.70.0.0', '2024-08-01', localtimestamp);
