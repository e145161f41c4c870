import type { Config } from "tailwindcss";
import defaultTheme from "tailwindcss/defaultTheme";
import { shippedFontFamily, shippedMonoFontFamily } from "./ui/kit/fontFamily";

// Colours are theme tokens: CSS custom properties holding HSL triples (see ui/styles.css).
const token = (name: string) => `hsl(var(--${name}))`;

export default {
  content: ["./ui/index.html", "./ui/**/*.{ts,tsx}"],
  theme: {
    extend: {
      // The shipped fonts first, on the page and in every document (ui/kit/fontFamily.ts).
      fontFamily: {
        sans: [`"${shippedFontFamily}"`, ...defaultTheme.fontFamily.sans],
        mono: [`"${shippedMonoFontFamily}"`, ...defaultTheme.fontFamily.mono],
      },
      colors: {
        border: token("border"),
        input: token("input"),
        ring: token("ring"),
        background: token("background"),
        foreground: token("foreground"),
        primary: { DEFAULT: token("primary"), foreground: token("primary-foreground") },
        secondary: { DEFAULT: token("secondary"), foreground: token("secondary-foreground") },
        destructive: { DEFAULT: token("destructive"), foreground: token("destructive-foreground") },
        muted: { DEFAULT: token("muted"), foreground: token("muted-foreground") },
        accent: { DEFAULT: token("accent"), foreground: token("accent-foreground") },
        popover: { DEFAULT: token("popover"), foreground: token("popover-foreground") },
        card: { DEFAULT: token("card"), foreground: token("card-foreground") },
      },
      borderRadius: {
        lg: "var(--radius)",
        md: "calc(var(--radius) - 2px)",
        sm: "calc(var(--radius) - 4px)",
      },
    },
  },
  plugins: [],
} satisfies Config;
