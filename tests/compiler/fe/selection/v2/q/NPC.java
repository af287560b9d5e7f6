package q;
class NPC { public String m() { return "q/NPC.m"; } }
