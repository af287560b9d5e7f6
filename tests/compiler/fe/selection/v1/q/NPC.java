package q;
public class NPC { public String m() { return "q/NPC.m"; } }
