// What the settlement dialog sends: every detail left out when empty.
import type { UnpaidSettlementRequest } from "../../instruments/instruments";
import type { IncomingPaymentValue } from "../payments/incomingPayment";

export interface SettlementInput {
  date: string;
  value: IncomingPaymentValue;
}

export function settlementRequestOf({ date, value }: SettlementInput): UnpaidSettlementRequest {
  const request: UnpaidSettlementRequest = { date, paymentMethod: value.method || "cash" };
  if (value.reference) request.reference = value.reference;
  if (value.bank) request.bank = value.bank;
  if (value.dueDate) request.dueDate = value.dueDate;
  if (value.ccb) request.ccb = value.ccb;
  if (value.bankDestinationId !== "") request.bankAccountDestinationId = value.bankDestinationId;
  return request;
}
