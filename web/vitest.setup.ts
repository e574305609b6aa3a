// The DOM queries' own waits (findBy…, waitFor) default to one second, which a loaded machine
// can overrun while a component is still rendering; they end as soon as their condition holds.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 10_000 });
