// The page of the view "fiche-client": loads one client's statement and advances, then shows them.
// A failed read of the entries leaves an empty statement; a failed read of the advances leaves
// the statement shown with no advance.
import { useEffect, useState } from "react";
import { getAvailableAdvanceBalance, listOpenAdvances, type OpenAdvance } from "../../../treasury/payments/advances";
import { EMPTY_STATEMENT, loadClientStatement, type ClientStatement } from "../../services/clientStatement";
import type { ClientRecord } from "../../../clients/services/clients";
import { ClientStatementView } from "./ClientStatementView";

export interface ClientStatementPageProps {
  client: Partial<ClientRecord>;
  onBack: () => void;
}

export function ClientStatementPage({ client, onBack }: ClientStatementPageProps) {
  const [statement, setStatement] = useState<ClientStatement>(EMPTY_STATEMENT);
  const [availableAdvance, setAvailableAdvance] = useState(0);
  const [openAdvances, setOpenAdvances] = useState<OpenAdvance[]>([]);
  const [loading, setLoading] = useState(Boolean(client.id));
  const clientId = client.id;

  useEffect(() => {
    setStatement(EMPTY_STATEMENT);
    setAvailableAdvance(0);
    setOpenAdvances([]);
    if (!clientId) return;
    let current = true;
    setLoading(true);
    void (async () => {
      try {
        const loaded = await loadClientStatement(client);
        if (current) setStatement(loaded);
        const [available, open] = await Promise.all([getAvailableAdvanceBalance(clientId), listOpenAdvances(clientId)]);
        if (current) {
          setAvailableAdvance(available);
          setOpenAdvances(open);
        }
      } catch (error) {
        console.error("Error loading transactions:", error);
      } finally {
        if (current) setLoading(false);
      }
    })();
    return () => {
      current = false;
    };
    // Reloads when the client's id changes; the other fields only name it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [clientId]);

  if (loading) return <p className="p-6">Chargement...</p>;
  return (
    <ClientStatementView
      client={client}
      statement={statement}
      availableAdvance={availableAdvance}
      openAdvances={openAdvances}
      onBack={onBack}
    />
  );
}
