-- 2.66: copy of each terminal's settings; NFC-e state of the sale
CREATE TABLE configuracoes (
    terminal text,
    configuracao text,
    data_atualizado timestamp DEFAULT now()
);

CREATE OR REPLACE FUNCTION configuracoes_data_atualizado() RETURNS trigger AS $$
BEGIN
    NEW.data_atualizado := current_timestamp;
    RETURN NEW;
END;
$$ LANGUAGE plpgsql;

CREATE TRIGGER configuracoes_bu BEFORE UPDATE ON configuracoes
    FOR EACH ROW EXECUTE FUNCTION configuracoes_data_atualizado();

ALTER TABLE venda ADD COLUMN status_nfce varchar(2);
ALTER TABLE venda ADD COLUMN xml_nfce text;
ALTER TABLE venda ADD COLUMN data_proc_sefaz timestamp;
ALTER TABLE venda ADD COLUMN msg_sefaz text;
ALTER TABLE venda ADD COLUMN motivo_cancel text;
ALTER TABLE venda ADD COLUMN prot_cancel varchar(20);
ALTER TABLE venda ADD COLUMN prot_aut varchar(20);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.66.0.0', '2023-09-06', localtimestamp);
