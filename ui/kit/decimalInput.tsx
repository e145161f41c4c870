// The field of an amount, price, quantity, rate or discount: a text field with the decimal keyboard,
// read by the one typed-number rule (ui/data/typedNumber.ts), so that "12,5" stays 12,5 in every
// engine (a number field drops or mangles the comma as it is typed). A text the rule refuses is
// said under the field; one the user is still typing ("12,") waits until the field is left.
// A complete number that the caller's own rule refuses is said at once.
//
// Use: `<DecimalInput id="price" value={text} onChange={(event) => setText(event.target.value)} />`,
// then read `readTypedNumber(text)` on save (`readTypedAmount(text)` for money, to the millime) and
// refuse when `typedNumberRefusal(text)` is set. A field with a rule of its own on top (a whole
// number) passes its reason as `refusal`, said in place of the typed-number rule's.
import { useId, useState, type ComponentProps } from "react";
import { typedNumberRefusal, typedNumberUnfinished } from "../data/typedNumber";
import { FieldRefusal } from "./fieldRefusal";
import { Input } from "./input";

export interface DecimalInputProps extends Omit<ComponentProps<"input">, "type" | "value" | "inputMode"> {
  value: string;
  // The field takes numbers below zero.
  negative?: boolean;
  // The caller's own reason for refusing the text, when it has one.
  refusal?: string | null;
}

export function DecimalInput({ value, negative = false, refusal: ownRefusal = null, onFocus, onBlur, "aria-describedby": describedBy, ...props }: DecimalInputProps) {
  const [typing, setTyping] = useState(false);
  const refusalId = `${useId()}-refusal`;
  const options = { negative };
  const ruleRefusal = typedNumberRefusal(value, options);
  const refusal = ownRefusal ?? ruleRefusal;
  // Only a text that is not yet a number waits for the end of typing: one the caller's own rule
  // refuses as it stands ("2,5" in a whole-number field) is said at once, since a click on the
  // button it disables does not take the focus away.
  const waiting = typing && ruleRefusal !== null && typedNumberUnfinished(value, options);
  const shown = refusal !== null && !waiting;
  const describedByAll = [describedBy, shown ? refusalId : undefined].filter(Boolean).join(" ");
  return (
    <>
      <Input
        autoComplete="off"
        aria-invalid={shown || undefined}
        {...props}
        aria-describedby={describedByAll === "" ? undefined : describedByAll}
        type="text"
        inputMode="decimal"
        value={value}
        onFocus={(event) => {
          setTyping(true);
          onFocus?.(event);
        }}
        onBlur={(event) => {
          setTyping(false);
          onBlur?.(event);
        }}
      />
      {shown ? <FieldRefusal id={refusalId}>{refusal}</FieldRefusal> : null}
    </>
  );
}
