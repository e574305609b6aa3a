import base from "./playwright.config.ts";
const args = process.env.EXP_ARGS ? process.env.EXP_ARGS.split(" ") : [];
export default { ...base, globalSetup: undefined, use: { ...base.use, trace: "off", launchOptions: { ...base.use!.launchOptions, args } } };
