// The stylesheet's build: Tailwind, then vendor prefixes (Vite inlines the @import).
export default {
  plugins: {
    tailwindcss: {},
    autoprefixer: {},
  },
};
