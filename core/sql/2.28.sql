-- 2.28: text of a sale item's observation and optionals; individual cash registers
CREATE OR REPLACE FUNCTION fn_string_opcionais(param_id_venda integer, param_id_item integer,
                                               param_id_empresa integer, exibe_valor boolean)
RETURNS text AS $$
DECLARE
    r record;
    resultado text := '';
BEGIN
    FOR r IN
        SELECT x.id, x.descricao, x.valor FROM (
            SELECT 0 AS id, 'Obs: ' || vi.ite_006 AS descricao, 0.00::numeric AS valor
              FROM vendaitem vi
             WHERE vi.ven_001 = param_id_venda
               AND vi.ite_001 = param_id_item
               AND vi.emp_001 = param_id_empresa
               AND vi.sit_001 NOT IN (0, 1, 2, 3)
               AND coalesce(vi.ite_006, '') <> ''
            UNION ALL
            SELECT o.id_opcional AS id, 'Opc: ' || coalesce(o.descricao, '') AS descricao, coalesce(o.valor, 0) AS valor
              FROM vendaitemopcional vo
              JOIN opcional o ON o.id_opcional = vo.id_opcional AND o.id_empresa = vo.id_empresa
             WHERE vo.id_venda = param_id_venda
               AND vo.id_vendaitem = param_id_item
               AND vo.id_empresa = param_id_empresa
        ) x
        ORDER BY x.id, x.descricao
    LOOP
        resultado := resultado || r.descricao;
        IF exibe_valor THEN
            resultado := resultado || '(' || to_char(r.valor, 'FM999990D00') || ')';
        END IF;
        resultado := resultado || chr(13) || chr(10);
    END LOOP;
    RETURN resultado;
END;
$$ LANGUAGE plpgsql;

ALTER TABLE empresas ADD COLUMN b_pdv_nao_coletivo boolean NOT NULL DEFAULT true;

-- The NCM reference rows are loaded by the tax-table update screens; the table is not emptied here.

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.28.0.0', '2017-12-14', localtimestamp);
