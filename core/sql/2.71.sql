-- 2.71: deletes of customers, neighbourhoods and cities still in use are refused by the database, so the
-- registers offer inactivation instead of losing the rows that point to them.
CREATE OR REPLACE FUNCTION fn_recusa_exclusao_cliente() RETURNS trigger AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM venda WHERE cli_001 = OLD.cli_001 AND emp_001 = OLD.emp_001)
       OR EXISTS (SELECT 1 FROM creceber WHERE id_cliente = OLD.cli_001 AND id_empresa = OLD.emp_001)
       OR EXISTS (SELECT 1 FROM movimentocontacliente WHERE id_cliente = OLD.cli_001 AND id_empresa = OLD.emp_001) THEN
        RAISE EXCEPTION 'cliente % em uso', OLD.cli_001 USING ERRCODE = 'foreign_key_violation';
    END IF;
    RETURN OLD;
END;
$$ LANGUAGE plpgsql;

DROP TRIGGER IF EXISTS trg_recusa_exclusao_cliente ON clientes;
CREATE TRIGGER trg_recusa_exclusao_cliente BEFORE DELETE ON clientes
    FOR EACH ROW EXECUTE FUNCTION fn_recusa_exclusao_cliente();

CREATE OR REPLACE FUNCTION fn_recusa_exclusao_bairro() RETURNS trigger AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM clientes WHERE bai_001 = OLD.bai_001 AND emp_001 = OLD.emp_001) THEN
        RAISE EXCEPTION 'bairro % em uso', OLD.bai_001 USING ERRCODE = 'foreign_key_violation';
    END IF;
    RETURN OLD;
END;
$$ LANGUAGE plpgsql;

DROP TRIGGER IF EXISTS trg_recusa_exclusao_bairro ON bairro;
CREATE TRIGGER trg_recusa_exclusao_bairro BEFORE DELETE ON bairro
    FOR EACH ROW EXECUTE FUNCTION fn_recusa_exclusao_bairro();

CREATE OR REPLACE FUNCTION fn_recusa_exclusao_cidade() RETURNS trigger AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM clientes WHERE cid_001 = OLD.cid_001)
       OR EXISTS (SELECT 1 FROM empresas WHERE cid_001 = OLD.cid_001)
       OR EXISTS (SELECT 1 FROM ceps WHERE cid_001 = OLD.cid_001)
       OR EXISTS (SELECT 1 FROM bairro WHERE cid_001 = OLD.cid_001)
       OR EXISTS (SELECT 1 FROM fornecedor WHERE id_cidade = OLD.cid_001) THEN
        RAISE EXCEPTION 'cidade % em uso', OLD.cid_001 USING ERRCODE = 'foreign_key_violation';
    END IF;
    RETURN OLD;
END;
$$ LANGUAGE plpgsql;

DROP TRIGGER IF EXISTS trg_recusa_exclusao_cidade ON cidades;
CREATE TRIGGER trg_recusa_exclusao_cidade BEFORE DELETE ON cidades
    FOR EACH ROW EXECUTE FUNCTION fn_recusa_exclusao_cidade();

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.71.0.0', '2026-12-17', localtimestamp);
