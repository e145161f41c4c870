// Amounts of Tunisian dinars written out in French words, as printed under a document's total.
// The French is deliberately simplified and must stay as it is: "cent" never takes an "s"
// ("Deux Cent"), "quatre-vingts" keeps its "s" before "mille", 10^9 is "mille millions", and an
// amount without millimes ends in the literal "0 Millime".

export const frenchUnits = [
  "zéro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf",
  "dix", "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf",
] as const;

const frenchTens = ["", "", "vingt", "trente", "quarante", "cinquante", "soixante"] as const;

// 0 to 99, lower case.
export function frenchWordsBelow100(n: number): string {
  if (n < 20) return frenchUnits[n];
  if (n < 70) {
    const tens = frenchTens[Math.floor(n / 10)];
    const unit = n % 10;
    if (unit === 0) return tens;
    return unit === 1 ? `${tens} et un` : `${tens}-${frenchUnits[unit]}`;
  }
  if (n < 80) return n === 71 ? "soixante et onze" : `soixante-${frenchUnits[n - 60]}`;
  if (n === 80) return "quatre-vingts";
  return `quatre-vingt-${frenchUnits[n - 80]}`;
}

// 1 to 999, lower case.
export function frenchWordsBelow1000(n: number): string {
  if (n < 100) return frenchWordsBelow100(n);
  const hundreds = Math.floor(n / 100);
  const rest = n % 100;
  const head = hundreds === 1 ? "cent" : `${frenchUnits[hundreds]} cent`;
  return rest > 0 ? `${head} ${frenchWordsBelow100(rest)}` : head;
}

// A whole number of 0 or more, lower case.
export function numberToFrenchWords(n: number): string {
  if (n === 0) return "zéro";
  const millions = Math.floor(n / 1_000_000);
  const thousands = Math.floor((n % 1_000_000) / 1000);
  const rest = n % 1000;
  const parts: string[] = [];
  if (millions > 0) parts.push(millions === 1 ? "un million" : `${numberToFrenchWords(millions)} millions`);
  if (thousands > 0) parts.push(thousands === 1 ? "mille" : `${frenchWordsBelow1000(thousands)} mille`);
  if (rest > 0) parts.push(frenchWordsBelow1000(rest));
  return parts.join(" ");
}

// Upper-cases the first letter of every piece between blanks and hyphens.
export function capitalizeWords(text: string): string {
  return text
    .split(/(\s+|-)/)
    .map((piece) => (piece === "-" || /^\s*$/.test(piece) ? piece : piece.charAt(0).toUpperCase() + piece.slice(1)))
    .join("");
}

// "Douze Dinars Trois Cent Quarante-Cinq Millimes". The sign is not written; an amount that is not
// a finite number is written as zero.
export function amountInFrenchWords(amount: number): string {
  const magnitude = Number.isFinite(amount) ? Math.abs(amount) : 0;
  const [whole, decimals = "0"] = magnitude.toFixed(3).split(".");
  const dinars = Number(whole);
  const millimes = Number(decimals);
  const dinarText = `${capitalizeWords(numberToFrenchWords(dinars))} ${dinars === 1 ? "Dinar" : "Dinars"}`;
  const millimeText =
    millimes === 0 ? "0 Millime" : `${capitalizeWords(numberToFrenchWords(millimes))} ${millimes === 1 ? "Millime" : "Millimes"}`;
  return `${dinarText} ${millimeText}`;
}
